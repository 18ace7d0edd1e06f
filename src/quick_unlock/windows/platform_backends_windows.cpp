#include <windows.h>

#include "quick_unlock/platform_backends.h"
#include "quick_unlock/windows/winrt_consent_verifier.h"

namespace kiv::quick_unlock {

// Not used on Windows: the PIN file is protected with DPAPI, whose key stays with the Windows
// account (pin_file_win.cpp), so there is no key to keep.
std::unique_ptr<KeyStore> make_platform_key_store() {
    return nullptr;
}

std::unique_ptr<ConsentVerifier> make_platform_consent_verifier() {
    return std::make_unique<windows::WinRtConsentVerifier>();
}

void allow_consent_prompt_foreground() {
    // The Windows Hello prompt runs in another process; without this it may open behind us.
    ::AllowSetForegroundWindow(ASFW_ANY);
}

}  // namespace kiv::quick_unlock

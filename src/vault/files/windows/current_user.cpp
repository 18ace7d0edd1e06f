/*
 * Looks up the process's account in its access token and returns the SID as text. The token handle
 * is closed on each path that opened it, and the error code outlives that close, so an empty
 * result can be explained by the caller.
 */
#include "vault/files/windows/current_user.h"

// clang-format off
#include <windows.h>
#include <sddl.h>
// clang-format on

#include <vector>

namespace kiv::files::windows {

std::wstring current_user_sid() {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
    std::wstring sid_text;
    // The call without a buffer is expected to fail and serves to fill in `size`; 45 bytes, say,
    // then become 12 DWORDs, rounded up.
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    if (size > 0) {
        // DWORD-aligned storage for the TOKEN_USER structure and the SID that follows it.
        std::vector<DWORD> buffer((size + sizeof(DWORD) - 1) / sizeof(DWORD));
        if (::GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
            const auto* user = reinterpret_cast<const TOKEN_USER*>(buffer.data());
            wchar_t* text = nullptr;
            if (::ConvertSidToStringSidW(user->User.Sid, &text) && text) {
                sid_text = text;
                ::LocalFree(text);
            }
        }
    }
    const DWORD err = ::GetLastError();
    ::CloseHandle(token);
    ::SetLastError(err);
    return sid_text;
}

}  // namespace kiv::files::windows

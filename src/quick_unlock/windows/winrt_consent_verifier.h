#pragma once

// Consent through Windows Hello: UserConsentVerifier.CheckAvailabilityAsync, then the prompt with
// the message, through the Windows Runtime on the calling (worker) thread. Where the system offers
// IUserConsentVerifierInterop (Windows 11) the prompt belongs to the caller's window and opens
// over it (RequestVerificationForWindowAsync); elsewhere, or without a window,
// RequestVerificationAsync shows it on its own. Plain C++ and Win32, no Qt.

#include <cstdint>
#include <optional>
#include <string>

#include "quick_unlock/consent_verifier.h"
#include "quick_unlock/windows/winrt_abi.h"

namespace kiv::quick_unlock::windows {

// The entry points of the Windows Runtime the verifier calls: combase's, or a test's own.
struct RuntimeApi {
    abi::RoInitializeFn ro_initialize = nullptr;
    abi::RoUninitializeFn ro_uninitialize = nullptr;
    abi::RoGetActivationFactoryFn ro_get_activation_factory = nullptr;
    abi::WindowsCreateStringFn create_string = nullptr;
    abi::WindowsDeleteStringFn delete_string = nullptr;
};

// combase.dll's entry points, or nothing where combase or one of them is missing. The module
// stays loaded once loaded: runtime objects may outlive any one call.
std::optional<RuntimeApi> load_combase();

// Where a verification ended in "UNAVAILABLE", so that each cause can be told from the others.
enum class UnavailableStep {
    none,               // it did not end there
    runtime,            // no combase, or the runtime cannot be started on this thread
    verifier_class,     // UserConsentVerifier cannot be activated (not registered here)
    statics_interface,  // its factory does not answer IUserConsentVerifierStatics
    availability,       // CheckAvailabilityAsync answered other than Available
};

struct VerificationOutcome {
    std::string result;  // "VERIFIED", "CANCELED", "UNAVAILABLE" or "ERROR"
    UnavailableStep unavailable_at = UnavailableStep::none;
};

struct AvailabilityOutcome {
    ConsentAvailability availability = ConsentAvailability::error;
    UnavailableStep unavailable_at = UnavailableStep::none;
};

class WinRtConsentVerifier : public ConsentVerifier {
public:
    // timeout_ms bounds each wait for the runtime's answer (the user's answer included); a wait
    // that runs out cancels the operation and gives "ERROR". The availability question alone
    // waits at most AVAILABILITY_TIMEOUT_MS.
    explicit WinRtConsentVerifier(std::uint32_t timeout_ms = 300000);
    // The same on `runtime` in place of combase.
    WinRtConsentVerifier(const RuntimeApi& runtime, std::uint32_t timeout_ms);

    static constexpr std::uint32_t AVAILABILITY_TIMEOUT_MS = 15000;

    // "UNAVAILABLE" when combase, the runtime or the UserConsentVerifier class cannot be loaded,
    // or when the availability check answers anything but Available (no prompt is shown then);
    // otherwise the prompt's answer: "VERIFIED", "CANCELED", or "ERROR" for every other answer
    // and every failure. `window` (an HWND, 0 for none) owns the prompt where the system lets it.
    // Never throws.
    std::string verify(const std::string& message, NativeWindow window) override;
    // Available exactly when CheckAvailabilityAsync answers Available. Never throws.
    ConsentAvailability check_availability() override;

    // The same two, with the step that gave "UNAVAILABLE".
    VerificationOutcome verify_traced(const std::string& message, NativeWindow window);
    AvailabilityOutcome check_availability_traced();

private:
    std::optional<RuntimeApi> runtime_;  // nothing: combase, loaded on first use
    std::uint32_t timeout_ms_;
};

// The results for the enumeration values of UserConsentVerifierAvailability and
// UserConsentVerificationResult: "" (go on to the prompt) or "UNAVAILABLE"; and "VERIFIED",
// "CANCELED" or "ERROR".
std::string availability_result(std::int32_t availability);
std::string verification_result(std::int32_t result);

// Steps after activation, on an activated UserConsentVerifier's statics: the availability check,
// then (only when Available) AllowSetForegroundWindow and the prompt with `message`, over `window`
// through the interop interface when the statics' factory has it and `window` is not 0, else on
// its own; each waited for at most timeout_ms. Used by verify(); tests hand it a scripted
// statics object.
VerificationOutcome verify_with_statics(abi::UserConsentVerifierStatics& statics,
                                        NativeWindow window, abi::HStringHandle message,
                                        std::uint32_t timeout_ms);

// The availability check alone, on activated statics.
AvailabilityOutcome availability_with_statics(abi::UserConsentVerifierStatics& statics,
                                              std::uint32_t timeout_ms);

}  // namespace kiv::quick_unlock::windows

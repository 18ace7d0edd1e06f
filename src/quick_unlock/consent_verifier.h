#pragma once

// Asking the user to confirm, with the operating system's own prompt, that it is really them.
// One implementation per platform (polkit on Linux, Windows Hello on Windows); tests substitute
// their own.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace kiv::quick_unlock {

// The four results of a verification; callers compare the text. (Prefixed: ERROR is a macro
// in some platform headers.)
inline constexpr std::string_view RESULT_VERIFIED = "VERIFIED";
inline constexpr std::string_view RESULT_CANCELED = "CANCELED";
inline constexpr std::string_view RESULT_UNAVAILABLE = "UNAVAILABLE";
inline constexpr std::string_view RESULT_ERROR = "ERROR";

// The native handle of the window a prompt belongs to (an HWND on Windows), 0 for none.
using NativeWindow = std::uintptr_t;

// Whether a prompt could be shown, asked without showing one.
enum class ConsentAvailability {
    available,
    unavailable,  // the platform's verification is missing or not set up for this user
    error,        // the question itself failed
};

class ConsentVerifier {
public:
    virtual ~ConsentVerifier() = default;

    // Shows the platform's prompt with `message`, over `window` where the platform can place it
    // there, and blocks until it has an answer. Returns one of the four results above and never
    // throws: "UNAVAILABLE" when no prompt can be shown at all, "ERROR" for every other failure.
    // Called on a worker thread, never the GUI thread.
    virtual std::string verify(const std::string& message, NativeWindow window) = 0;

    // Whether verify() could show a prompt now; shows nothing and never throws. Called on a
    // worker thread, never the GUI thread.
    virtual ConsentAvailability check_availability() = 0;
};

// The verifier that request_pin_verification_sync uses: the platform's own unless a test has put
// another in place. Thread-safe.
std::shared_ptr<ConsentVerifier> consent_verifier();

// Test seam: replaces the verifier; nullptr puts the platform's own back. Tests only.
void set_consent_verifier(std::shared_ptr<ConsentVerifier> verifier);

}  // namespace kiv::quick_unlock

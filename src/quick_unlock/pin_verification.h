#pragma once

// Consent verification before the PIN file is read: run on a worker thread, result handed back to
// the GUI thread.

#include <QObject>
#include <functional>
#include <string>

#include "quick_unlock/consent_verifier.h"

namespace kiv::quick_unlock {

// Runs the verification with `message` as the prompt's text, over `window` (0: no window), and
// blocks the calling thread until the user has answered. Returns "VERIFIED", "CANCELED",
// "UNAVAILABLE" or "ERROR"; never throws. Must not be called on the GUI thread.
std::string request_pin_verification_sync(const std::string& message, NativeWindow window = 0);

// Returns at once. A detached worker thread (it never keeps the process alive and touches no
// shared data) runs request_pin_verification_sync(message, window), then schedules
// on_done(result) as a zero-delay one-shot timer on `widget`, so it runs on the GUI thread,
// exactly once. When `widget` has been destroyed by then, the result is dropped. `widget` is any
// live object of the GUI thread (a window); `window` the native handle of the window the prompt
// belongs to. Call on the GUI thread.
void start_pin_verification(QObject* widget, const std::string& message,
                            std::function<void(const std::string& result)> on_done,
                            NativeWindow window = 0);

// Whether the platform's verification can be used, asked without a prompt. Runs the question on a
// worker thread and waits for its answer, so the GUI thread may call it; never throws (a failure
// is ConsentAvailability::error).
ConsentAvailability check_pin_verification_available();

}  // namespace kiv::quick_unlock

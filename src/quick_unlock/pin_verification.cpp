#include "quick_unlock/pin_verification.h"

#include <QTimer>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "quick_unlock/platform_backends.h"

namespace kiv::quick_unlock {

namespace {

std::mutex& verifier_mutex() {
    static std::mutex m;
    return m;
}

std::shared_ptr<ConsentVerifier>& verifier_override() {
    static std::shared_ptr<ConsentVerifier> verifier;
    return verifier;
}

// Shared between the GUI thread and one worker. `relay` is a child of the caller's widget and
// lives on the GUI thread; it is cleared (under the mutex) the moment it is destroyed, so the
// worker posts to it only while it exists, and Qt drops a posted call whose target dies first.
struct HandBack {
    std::mutex mutex;
    QObject* relay = nullptr;
};

}  // namespace

std::shared_ptr<ConsentVerifier> consent_verifier() {
    std::lock_guard lock(verifier_mutex());
    if (verifier_override()) return verifier_override();
    return std::shared_ptr<ConsentVerifier>(make_platform_consent_verifier());
}

void set_consent_verifier(std::shared_ptr<ConsentVerifier> verifier) {
    std::lock_guard lock(verifier_mutex());
    verifier_override() = std::move(verifier);
}

std::string request_pin_verification_sync(const std::string& message, NativeWindow window) {
    try {
        return consent_verifier()->verify(message, window);
    } catch (...) {
        return std::string(RESULT_ERROR);
    }
}

ConsentAvailability check_pin_verification_available() {
    try {
        // Off the calling thread: the platform's runtime may need a thread of its own kind (the
        // Windows Runtime a multithreaded one), which the GUI thread is not.
        return std::async(std::launch::async,
                          [] {
                              try {
                                  return consent_verifier()->check_availability();
                              } catch (...) {
                                  return ConsentAvailability::error;
                              }
                          })
            .get();
    } catch (...) {
        return ConsentAvailability::error;
    }
}

void start_pin_verification(QObject* widget, const std::string& message,
                            std::function<void(const std::string& result)> on_done,
                            NativeWindow window) {
    auto hand_back = std::make_shared<HandBack>();
    auto* relay = new QObject(widget);
    hand_back->relay = relay;
    QObject::connect(relay, &QObject::destroyed, [hand_back] {
        std::lock_guard lock(hand_back->mutex);
        hand_back->relay = nullptr;
    });
    std::thread worker([hand_back, message, window, on_done = std::move(on_done)]() mutable {
        std::string result = request_pin_verification_sync(message, window);
        std::lock_guard lock(hand_back->mutex);
        if (!hand_back->relay) return;  // the widget is gone: drop the result
        QObject* relay = hand_back->relay;
        QTimer::singleShot(0, relay,
                           [relay, on_done = std::move(on_done), result = std::move(result)] {
                               relay->deleteLater();
                               on_done(result);
                           });
    });
    worker.detach();
}

}  // namespace kiv::quick_unlock

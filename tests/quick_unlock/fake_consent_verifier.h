#pragma once

// A consent verifier for tests (the hand-back here, the login window's tests elsewhere): answers
// a chosen result, optionally only after release(), and records the windows and threads it ran
// with; its availability is a chosen answer too.

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "quick_unlock/consent_verifier.h"

namespace kiv::test {

class FakeConsentVerifier : public quick_unlock::ConsentVerifier {
public:
    explicit FakeConsentVerifier(std::string result, bool wait_for_release = false)
        : result_(std::move(result)), held_(wait_for_release) {}

    std::string verify(const std::string& message, quick_unlock::NativeWindow window) override {
        std::unique_lock lock(mutex_);
        messages_.push_back(message);
        windows_.push_back(window);
        threads_.push_back(std::this_thread::get_id());
        changed_.notify_all();
        changed_.wait(lock, [&] { return !held_; });
        return result_;
    }

    quick_unlock::ConsentAvailability check_availability() override {
        std::lock_guard lock(mutex_);
        availability_threads_.push_back(std::this_thread::get_id());
        return availability_;
    }
    void set_availability(quick_unlock::ConsentAvailability availability) {
        std::lock_guard lock(mutex_);
        availability_ = availability;
    }

    // Lets every waiting and later verify() answer.
    void release() {
        std::lock_guard lock(mutex_);
        held_ = false;
        changed_.notify_all();
    }
    int calls() const {
        std::lock_guard lock(mutex_);
        return static_cast<int>(messages_.size());
    }
    std::vector<std::string> messages() const {
        std::lock_guard lock(mutex_);
        return messages_;
    }
    std::vector<quick_unlock::NativeWindow> windows() const {
        std::lock_guard lock(mutex_);
        return windows_;
    }
    std::vector<std::thread::id> threads() const {
        std::lock_guard lock(mutex_);
        return threads_;
    }
    std::vector<std::thread::id> availability_threads() const {
        std::lock_guard lock(mutex_);
        return availability_threads_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::string result_;
    bool held_;
    std::vector<std::string> messages_;
    std::vector<quick_unlock::NativeWindow> windows_;
    std::vector<std::thread::id> threads_;
    quick_unlock::ConsentAvailability availability_ = quick_unlock::ConsentAvailability::available;
    std::vector<std::thread::id> availability_threads_;
};

}  // namespace kiv::test

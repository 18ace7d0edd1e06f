#pragma once

// A clock the test moves by hand, installed for the life of the object.

#include <chrono>
#include <ctime>

#include "base/clock.h"

namespace kiv::test {

class FakeClock {
public:
    // Starts at the given local date and time.
    FakeClock(int year, int month, int day, int hour, int minute, int second) {
        std::tm tm{};
        tm.tm_year = year - 1900;
        tm.tm_mon = month - 1;
        tm.tm_mday = day;
        tm.tm_hour = hour;
        tm.tm_min = minute;
        tm.tm_sec = second;
        tm.tm_isdst = -1;
        now_ = std::chrono::system_clock::from_time_t(std::mktime(&tm));
        Clock::set_source([this] { return now_; });
    }
    ~FakeClock() { Clock::set_source({}); }
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;

    void advance(std::chrono::milliseconds d) { now_ += d; }
    Clock::TimePoint now() const { return now_; }

private:
    Clock::TimePoint now_;
};

}  // namespace kiv::test

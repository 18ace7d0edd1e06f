#pragma once

// The local time the vault stamps onto entries (`updated`) and backup file names. Production reads
// the system clock; tests install a fake source and move it forward instead of sleeping.

#include <chrono>
#include <functional>
#include <string>

namespace kiv {

class Clock {
public:
    using TimePoint = std::chrono::system_clock::time_point;
    using Source = std::function<TimePoint()>;

    // The current time from the installed source (the system clock unless a test replaced it).
    static TimePoint now();
    // `tp` in local time, formatted with strftime's `pattern` ("%Y-%m-%d %H:%M").
    static std::string format_local(TimePoint tp, const char* pattern);
    // format_local(now(), pattern).
    static std::string now_local(const char* pattern);

    // Replaces the source; an empty source goes back to the system clock.
    static void set_source(Source source);

private:
    static Source& source();
};

// Pattern of the `updated` member of entries.
inline constexpr const char* ENTRY_UPDATED_PATTERN = "%Y-%m-%d %H:%M";

}  // namespace kiv

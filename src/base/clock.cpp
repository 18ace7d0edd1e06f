#include "base/clock.h"

#include <ctime>
#include <utility>

namespace kiv {

Clock::Source& Clock::source() {
    static Source current;
    return current;
}

Clock::TimePoint Clock::now() {
    const Source& s = source();
    return s ? s() : std::chrono::system_clock::now();
}

std::string Clock::format_local(TimePoint tp, const char* pattern) {
    const std::time_t t = std::chrono::system_clock::to_time_t(tp);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &t);
#else
    localtime_r(&t, &local);
#endif
    char buf[64];
    const std::size_t n = std::strftime(buf, sizeof buf, pattern, &local);
    return std::string(buf, n);
}

std::string Clock::now_local(const char* pattern) {
    return format_local(now(), pattern);
}

void Clock::set_source(Source s) {
    source() = std::move(s);
}

}  // namespace kiv

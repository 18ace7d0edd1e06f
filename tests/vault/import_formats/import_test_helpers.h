#pragma once

// Pieces shared by the tests of imports from other programs: a fixed local time zone (Japan,
// no summer time) so that `updated` stamps read the same on every machine, and the import
// time the mappers are given.

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace kiv::test {

class JapanTimeZone {
public:
    JapanTimeZone() {
        if (const char* old = std::getenv("TZ")) old_ = old;
        set("JST-9");
    }
    ~JapanTimeZone() { set(old_ ? old_->c_str() : nullptr); }
    JapanTimeZone(const JapanTimeZone&) = delete;
    JapanTimeZone& operator=(const JapanTimeZone&) = delete;

private:
    static void set(const char* value) {
#ifdef _WIN32
        _putenv_s("TZ", value ? value : "");
        _tzset();
#else
        if (value) {
            setenv("TZ", value, 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
#endif
    }
    std::optional<std::string> old_;
};

// 2026-03-01 12:34 in Japan.
inline std::chrono::system_clock::time_point import_time() {
    using namespace std::chrono;
    return time_point_cast<system_clock::duration>(sys_days(year(2026) / March / 1) + hours(3) +
                                                   minutes(34));
}
inline constexpr const char* IMPORT_STAMP = "2026-03-01 12:34";

}  // namespace kiv::test

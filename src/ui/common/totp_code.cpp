/*
 * Reads two-step keys from text and computes their codes at the Clock's current time. Both key
 * readers end in the same trimming and parsing, and both code readers count whole seconds since
 * the epoch.
 */
#include "ui/common/totp_code.h"

#include <chrono>

#include "base/clock.h"
#include "ui/common/qt_text.h"

namespace kiv::ui {
namespace {

bool is_edge_space(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

std::optional<totp::Parameters> read_totp_key(const QString& text) {
    // Named so that the bytes outlive the view parsed from them.
    const Secret utf8 = to_secret(text);
    return read_totp_key(utf8.view());
}

std::optional<totp::Parameters> read_totp_key(std::string_view utf8) {
    while (!utf8.empty() && is_edge_space(utf8.front()))
        utf8.remove_prefix(1);
    while (!utf8.empty() && is_edge_space(utf8.back()))
        utf8.remove_suffix(1);
    // Blank or all-space input ends here, before the parser.
    if (utf8.empty()) return std::nullopt;
    return totp::parse(utf8);
}

std::int64_t totp_now() {
    return std::chrono::floor<std::chrono::seconds>(Clock::now().time_since_epoch()).count();
}

QString current_totp_code(const totp::Parameters& key) {
    const Secret code = totp::code_at(key, totp_now());
    return qs(code.view());
}

TotpReading read_totp_now(const totp::Parameters& key) {
    using namespace std::chrono;
    const auto since_epoch = Clock::now().time_since_epoch();
    const auto second = floor<seconds>(since_epoch);
    const auto into = floor<milliseconds>(since_epoch - second).count();  // 0..999
    const Secret code = totp::code_at(key, second.count());
    // At 345 ms into a second, 655 ms remain; the result is never 0.
    return {qs(code.view()), totp::seconds_left(key, second.count()),
            1000 - static_cast<int>(into)};
}

QString grouped_code(const QString& digits) {
    if (digits.size() < 2) return digits;
    // Rounds up: 7 digits give (7 + 1) / 2 = 4, shown as "1234 567".
    const qsizetype first = (digits.size() + 1) / 2;
    return digits.left(first) + QLatin1Char(' ') + digits.mid(first);
}

}  // namespace kiv::ui

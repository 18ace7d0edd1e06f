#include "vault/password_checkup.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <unordered_map>

#include "vault/common_passwords.h"
#include "vault/text.h"

namespace kiv::checkup {

namespace {

enum class CharClass { Upper, Lower, Digit, Symbol, Other };

CharClass class_of(char32_t cp) {
    if (cp >= 'A' && cp <= 'Z') return CharClass::Upper;
    if (cp >= 'a' && cp <= 'z') return CharClass::Lower;
    if (cp >= '0' && cp <= '9') return CharClass::Digit;
    if (cp < 0x80) return CharClass::Symbol;
    return CharClass::Other;
}

// Digits half or full width ("０"-"９" are U+FF10-U+FF19).
std::optional<int> digit_value(char32_t cp) {
    if (cp >= '0' && cp <= '9') return static_cast<int>(cp - '0');
    if (cp >= 0xFF10 && cp <= 0xFF19) return static_cast<int>(cp - 0xFF10);
    return std::nullopt;
}

bool is_expiry_separator(char32_t cp) {
    return cp == '/' || cp == '-' || cp == '.' || cp == 0xFF0F || cp == 0xFF0D || cp == 0xFF0E;
}

struct Date {
    int year, month, day;
};

// "YYYY-MM-DD..." as the `updated` stamps begin; nothing when the text does not start so.
std::optional<Date> leading_date(std::string_view stamp) {
    if (stamp.size() < 10 || stamp[4] != '-' || stamp[7] != '-') return std::nullopt;
    auto number = [&](std::size_t at, std::size_t len) -> std::optional<int> {
        int v = 0;
        for (std::size_t i = at; i < at + len; ++i) {
            if (stamp[i] < '0' || stamp[i] > '9') return std::nullopt;
            v = v * 10 + (stamp[i] - '0');
        }
        return v;
    };
    const auto y = number(0, 4), m = number(5, 2), d = number(8, 2);
    if (!y || !m || !d || *m < 1 || *m > 12 || *d < 1 || *d > 31) return std::nullopt;
    return Date{*y, *m, *d};
}

bool older_than_a_year(const Date& updated, const Date& today) {
    const Date year_ago{today.year - 1, today.month, today.day};
    return std::tie(updated.year, updated.month, updated.day) <
           std::tie(year_ago.year, year_ago.month, year_ago.day);
}

// Expired, soon to expire, or nothing when the card is good for longer.
std::optional<CheckupReport::Expiry> expiry_state(const YearMonth& expiry, const Date& today) {
    using namespace std::chrono;
    // A card is valid to the last day of its expiry month.
    const year_month_day end{year{expiry.year} / month{static_cast<unsigned>(expiry.month)} /
                             std::chrono::last};
    const year_month_day now{year{today.year} / month{static_cast<unsigned>(today.month)} /
                             day{static_cast<unsigned>(today.day)}};
    if (sys_days{end} < sys_days{now}) return CheckupReport::Expiry::Expired;
    // Today plus the warning months, on the same day or the month's last when it has fewer.
    year_month_day limit = now + months{EXPIRY_WARNING_MONTHS};
    if (!limit.ok()) limit = limit.year() / limit.month() / std::chrono::last;
    if (sys_days{end} <= sys_days{limit}) return CheckupReport::Expiry::Soon;
    return std::nullopt;
}

}  // namespace

std::optional<CheckupReport::Weakness> weakness(std::string_view password) {
    if (password.empty()) return std::nullopt;
    if (is_common_password(password)) return CheckupReport::Weakness::Common;
    std::size_t count = 0;
    bool one_class = true;
    CharClass first = CharClass::Other;
    for (std::size_t i = 0; i < password.size();) {
        const CharClass c = class_of(text::decode_one(password, i));
        if (count == 0) first = c;
        if (c != first) one_class = false;
        ++count;
    }
    if (count < MIN_STRONG_LENGTH) return CheckupReport::Weakness::Short;
    if (one_class) return CheckupReport::Weakness::OneClass;
    return std::nullopt;
}

std::optional<YearMonth> parse_expiry(std::string_view raw) {
    const std::string trimmed = text::trim(raw);
    std::vector<int> month_digits, year_digits;
    bool separated = false;
    for (std::size_t i = 0; i < trimmed.size();) {
        const char32_t cp = text::decode_one(trimmed, i);
        if (const auto d = digit_value(cp)) {
            (separated ? year_digits : month_digits).push_back(*d);
        } else if (is_expiry_separator(cp) && !separated && !month_digits.empty()) {
            separated = true;
        } else {
            return std::nullopt;
        }
    }
    if (!separated) {
        // "MMYY" without a separator.
        if (month_digits.size() != 4) return std::nullopt;
        year_digits.assign(month_digits.begin() + 2, month_digits.end());
        month_digits.resize(2);
    }
    if (month_digits.empty() || month_digits.size() > 2) return std::nullopt;
    if (year_digits.size() != 2 && year_digits.size() != 4) return std::nullopt;
    int month = 0, year = 0;
    for (int d : month_digits)
        month = month * 10 + d;
    for (int d : year_digits)
        year = year * 10 + d;
    if (year_digits.size() == 2) year += 2000;
    if (month < 1 || month > 12) return std::nullopt;
    return YearMonth{year, month};
}

CheckupReport run(const EntryList& entries, std::string_view now) {
    CheckupReport report;
    const auto today = leading_date(now);

    // Each password's first entry, and its group once a second entry shares it.
    struct Seen {
        std::size_t first;
        std::size_t group = SIZE_MAX;
    };
    std::unordered_map<std::string_view, Seen> by_password;
    by_password.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        const std::string_view password = e.text_ref("password");
        if (!password.empty()) {
            auto [it, added] = by_password.try_emplace(password, Seen{i});
            if (!added) {
                Seen& seen = it->second;
                if (seen.group == SIZE_MAX) {
                    seen.group = report.reused.size();
                    report.reused.push_back({seen.first});
                }
                report.reused[seen.group].push_back(i);
            }
            if (const auto why = weakness(password)) report.weak.push_back({i, *why});
        }
        if (today) {
            if (const auto updated = leading_date(e.text_ref("updated"));
                updated && older_than_a_year(*updated, *today)) {
                report.old.push_back(i);
            }
            if (e.text_ref("category") == "card") {
                const auto expiry = parse_expiry(e.text_ref("expiry_mm_yy"));
                if (!expiry) {
                    report.cards.push_back({i, CheckupReport::Expiry::Unreadable});
                } else if (const auto state = expiry_state(*expiry, *today)) {
                    report.cards.push_back({i, *state});
                }
            }
        }
    }
    // Groups were opened at their second entry; list them by their first.
    std::sort(report.reused.begin(), report.reused.end(),
              [](const auto& a, const auto& b) { return a.front() < b.front(); });
    return report;
}

}  // namespace kiv::checkup

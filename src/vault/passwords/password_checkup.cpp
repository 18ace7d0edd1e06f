#include "vault/passwords/password_checkup.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <tuple>

#include "base/text.h"
#include "vault/passwords/common_passwords.h"
#include "vault/passwords/password_generator.h"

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

std::size_t alphabet_of(CharClass c) {
    switch (c) {
        case CharClass::Upper:
            return generator::UPPER.size();
        case CharClass::Lower:
            return generator::LOWER.size();
        case CharClass::Digit:
            return generator::DIGITS.size();
        case CharClass::Symbol:
            return generator::SYMBOLS.size();
        case CharClass::Other:
            return OTHER_ALPHABET;
    }
    return 0;
}

// Digits half or full width ("０"-"９" are U+FF10-U+FF19).
std::optional<int> digit_value(char32_t cp) {
    if (cp >= '0' && cp <= '9') return static_cast<int>(cp - '0');
    if (cp >= 0xFF10 && cp <= 0xFF19) return static_cast<int>(cp - 0xFF10);
    return std::nullopt;
}

// "/", "-", "." and their full-width forms; the hyphens and dashes U+2010-U+2015, the minus sign
// and the long-vowel mark (full and half width), which Japanese input often gives for "-".
bool is_expiry_separator(char32_t cp) {
    return cp == '/' || cp == '-' || cp == '.' || cp == 0xFF0F || cp == 0xFF0D || cp == 0xFF0E ||
           (cp >= 0x2010 && cp <= 0x2015) || cp == 0x2212 || cp == 0x30FC || cp == 0xFF70;
}

constexpr char32_t YEAR_MARK = 0x5E74;   // 年
constexpr char32_t MONTH_MARK = 0x6708;  // 月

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

// The pieces of an expiry text: runs of digits and the marks between them. Spaces only part
// digits; a space between two runs with no other mark counts as a separator.
struct ExpiryToken {
    enum Kind { Digits, Separator, Year, Month } kind;
    int value = 0;
    int digits = 0;
};

std::optional<std::vector<ExpiryToken>> expiry_tokens(std::string_view text) {
    std::vector<ExpiryToken> tokens;
    bool spaced = false;  // a space since the last token
    for (std::size_t i = 0; i < text.size();) {
        const char32_t cp = text::decode_one(text, i);
        if (const auto d = digit_value(cp)) {
            if (!tokens.empty() && tokens.back().kind == ExpiryToken::Digits) {
                if (spaced) {
                    tokens.push_back({ExpiryToken::Separator});
                } else {
                    ExpiryToken& run = tokens.back();
                    if (++run.digits > 6) return std::nullopt;
                    run.value = run.value * 10 + *d;
                    continue;
                }
            }
            tokens.push_back({ExpiryToken::Digits, *d, 1});
        } else if (text::is_space(cp)) {
            spaced = true;
            continue;
        } else if (is_expiry_separator(cp)) {
            tokens.push_back({ExpiryToken::Separator});
        } else if (cp == YEAR_MARK) {
            tokens.push_back({ExpiryToken::Year});
        } else if (cp == MONTH_MARK) {
            tokens.push_back({ExpiryToken::Month});
        } else {
            return std::nullopt;
        }
        spaced = false;
    }
    return tokens;
}

std::optional<YearMonth> year_month(int year, int year_digits, int month, int month_digits) {
    if (month_digits > 2 || month < 1 || month > 12) return std::nullopt;
    if (year_digits == 2) {
        year += 2000;
    } else if (year_digits != 4) {
        return std::nullopt;
    }
    return YearMonth{year, month};
}

}  // namespace

double estimated_bits(std::string_view password) {
    bool used[5] = {};
    std::size_t count = 0;
    for (std::size_t i = 0; i < password.size(); ++count)
        used[static_cast<int>(class_of(text::decode_one(password, i)))] = true;
    std::size_t alphabet = 0;
    for (int c = 0; c < 5; ++c) {
        if (used[c]) alphabet += alphabet_of(static_cast<CharClass>(c));
    }
    if (alphabet == 0) return 0;
    return static_cast<double>(count) * std::log2(static_cast<double>(alphabet));
}

std::optional<CheckupReport::Weakness> weakness(std::string_view password) {
    if (password.empty()) return std::nullopt;
    if (is_common_password(password)) return CheckupReport::Weakness::Common;
    if (estimated_bits(password) < generator::WEAK_BELOW_BITS) {
        return CheckupReport::Weakness::LowStrength;
    }
    return std::nullopt;
}

std::optional<YearMonth> parse_expiry(std::string_view raw) {
    const auto tokens = expiry_tokens(raw);
    if (!tokens) return std::nullopt;
    const auto& t = *tokens;
    using K = ExpiryToken;
    // "MMYY"
    if (t.size() == 1 && t[0].kind == K::Digits && t[0].digits == 4) {
        return year_month(t[0].value % 100, 2, t[0].value / 100, 2);
    }
    if (t.size() < 3 || t.size() > 4 || t[0].kind != K::Digits || t[2].kind != K::Digits) {
        return std::nullopt;
    }
    // "YYYY年M月", "YY年M月" (the month mark may be left off)
    if (t[1].kind == K::Year && (t.size() == 3 || t[3].kind == K::Month)) {
        return year_month(t[0].value, t[0].digits, t[2].value, t[2].digits);
    }
    if (t.size() != 3 || t[1].kind != K::Separator) return std::nullopt;
    // "YYYY-MM" when the first part is a year, else "MM/YY" or "MM/YYYY"
    if (t[0].digits == 4) return year_month(t[0].value, 4, t[2].value, t[2].digits);
    return year_month(t[2].value, t[2].digits, t[0].value, t[0].digits);
}

CheckupReport run(const EntryList& entries, std::string_view now) {
    CheckupReport report;
    const auto today = leading_date(now);

    // The entries with a password, sorted by it (list order within one password): equal
    // passwords are neighbours. The list holds views of the entries' own text, so nothing
    // derived from a password is left behind in memory.
    struct WithPassword {
        std::string_view password;
        std::size_t entry;
    };
    std::vector<WithPassword> with_password;
    with_password.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        const std::string_view password = e.text_ref("password");
        if (!password.empty()) {
            with_password.push_back({password, i});
            if (const auto why = weakness(password)) {
                report.weak.push_back({i, *why, estimated_bits(password)});
            }
        }
        if (!today) continue;
        if (!password.empty()) {
            if (const auto updated = leading_date(e.text_ref("updated"));
                updated && older_than_a_year(*updated, *today)) {
                report.old.push_back(i);
            }
        }
        if (e.text_ref("category") == "card") {
            // Only an expiry that was typed and cannot be read is listed as unreadable.
            const auto member = e.find("expiry_mm_yy");
            if (!member || (member->kind == Entry::Kind::Json && member->value == "null")) continue;
            if (member->kind == Entry::Kind::Text && text::trim(member->value).empty()) continue;
            // A value that is not text is read by its JSON: a number may still be "MMYY".
            const auto expiry = parse_expiry(member->value);
            if (!expiry) {
                report.cards.push_back({i, CheckupReport::Expiry::Unreadable, std::nullopt});
            } else if (const auto state = expiry_state(*expiry, *today)) {
                report.cards.push_back({i, *state, *expiry});
            }
        }
    }
    std::sort(with_password.begin(), with_password.end(),
              [](const WithPassword& a, const WithPassword& b) {
                  const int order = a.password.compare(b.password);
                  return order != 0 ? order < 0 : a.entry < b.entry;
              });
    for (std::size_t from = 0; from < with_password.size();) {
        std::size_t to = from + 1;
        while (to < with_password.size() &&
               with_password[to].password == with_password[from].password) {
            ++to;
        }
        if (to - from >= 2) {
            auto& group = report.reused.emplace_back();
            for (std::size_t k = from; k < to; ++k)
                group.push_back(with_password[k].entry);
        }
        from = to;
    }
    // Groups in the order of their first entry.
    std::sort(report.reused.begin(), report.reused.end(),
              [](const auto& a, const auto& b) { return a.front() < b.front(); });
    return report;
}

}  // namespace kiv::checkup

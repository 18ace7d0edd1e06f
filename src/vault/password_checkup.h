#pragma once

// The offline check-up of the vault's passwords: which entries share a password, which passwords
// are weak, which entries have not been updated for more than a year and which cards have run
// out or soon will. Reads the entries only; the report names entries by their index and never
// holds a password.

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "vault/entry.h"

namespace kiv {

struct CheckupReport {
    enum class Weakness { Common, Short, OneClass };
    enum class Expiry { Expired, Soon, Unreadable };
    struct Weak {
        std::size_t entry;
        Weakness why;
    };
    struct Card {
        std::size_t entry;
        Expiry state;
    };

    // Each group: the entries (two or more, in list order) that share one password; groups in
    // the order of their first entry.
    std::vector<std::vector<std::size_t>> reused;
    std::vector<Weak> weak;
    std::vector<std::size_t> old;
    std::vector<Card> cards;
};

namespace checkup {

// Passwords shorter than this many characters count as weak.
inline constexpr std::size_t MIN_STRONG_LENGTH = 12;
// A card is listed when its expiry month ends within this many months from today.
inline constexpr int EXPIRY_WARNING_MONTHS = 2;

// Why a password is weak (the first that applies: a common password, too short, one class of
// characters only), or nothing when it is not. An empty password is never weak: the entry has
// none (cards and bank accounts keep theirs elsewhere).
std::optional<CheckupReport::Weakness> weakness(std::string_view password);

// The last day (year, month) of a card's expiry text ("MM/YY", "M/YY", "MM/YYYY", "MMYY", with
// "/", "-", "." or a full-width slash, digits half or full width); nothing when it cannot be
// read.
struct YearMonth {
    int year;
    int month;
};
std::optional<YearMonth> parse_expiry(std::string_view text);

// `now` is the local time as the `updated` stamps write it ("%Y-%m-%d %H:%M").
CheckupReport run(const EntryList& entries, std::string_view now);

}  // namespace checkup

}  // namespace kiv

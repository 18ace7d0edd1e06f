#pragma once

// The offline check-up of the vault's passwords: which entries share a password, which passwords
// are weak, which entries with a password have not been updated for more than a year and which
// cards have run out or soon will. Reads the entries only; the report names entries by their
// index and never holds a password.

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "vault/model/entry.h"

namespace kiv {

namespace checkup {
// A card's expiry: the month to whose last day it is valid.
struct YearMonth {
    int year;
    int month;
    bool operator==(const YearMonth&) const = default;
};
}  // namespace checkup

struct CheckupReport {
    enum class Weakness { Common, LowStrength };
    enum class Expiry { Expired, Soon, Unreadable };
    struct Weak {
        std::size_t entry;
        Weakness why;
        double bits;  // estimated_bits of the password
    };
    struct Card {
        std::size_t entry;
        Expiry state;
        std::optional<checkup::YearMonth> expiry;  // nothing when unreadable
    };

    // Each group: the entries (two or more, in list order) that share one password; groups in
    // the order of their first entry.
    std::vector<std::vector<std::size_t>> reused;
    std::vector<Weak> weak;
    std::vector<std::size_t> old;
    std::vector<Card> cards;
};

namespace checkup {

// A card is listed when its expiry month ends within this many months from today.
inline constexpr int EXPIRY_WARNING_MONTHS = 2;
// The alphabet a character outside ASCII is counted in: a kana block's size, for any script.
inline constexpr int OTHER_ALPHABET = 96;

// The strength of a password judged from its text alone: its length in code points times log2
// of the size of the alphabets of the character classes it uses, the generator's alphabets for
// upper case, lower case, digits and symbols (any other ASCII character counts as a symbol), and
// OTHER_ALPHABET for the rest.
double estimated_bits(std::string_view password);

// Why a password is weak: it is a common one (or one with digits and symbols added to the end
// of a common one), or its estimated strength is below generator::WEAK_BELOW_BITS, the bits the
// generator calls weak; nothing when it is not. An empty password is never weak: the entry has
// none (cards and bank accounts keep theirs elsewhere).
std::optional<CheckupReport::Weakness> weakness(std::string_view password);

// The month of a card's expiry text: month first ("12/27", "1/2028", "1227", "12 / 27") or year
// first ("2027-05", "2027/5", "2027年5月"), separated by "/", "-", ".", their full-width forms,
// dashes, the long-vowel mark or spaces, digits half or full width, a two-digit year in 20YY;
// nothing when it cannot be read.
std::optional<YearMonth> parse_expiry(std::string_view text);

// `now` is the local time as the `updated` stamps write it ("%Y-%m-%d %H:%M").
CheckupReport run(const EntryList& entries, std::string_view now);

}  // namespace checkup

}  // namespace kiv

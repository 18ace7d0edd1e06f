#include "vault/passwords/password_checkup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

#include "vault/passwords/generator_test_options.h"
#include "vault/passwords/password_generator.h"

namespace kiv {
namespace {

using Weakness = CheckupReport::Weakness;
using Expiry = CheckupReport::Expiry;

TEST(Checkup, WeakMeansCommonOrUnderTheGeneratorsWeakBits) {
    struct Case {
        const char* password;
        std::optional<Weakness> expected;
    };
    const Case cases[] = {
        {"", std::nullopt},
        // Lower case alone: 26 letters, 4.70 bits each; 14 are 65.8 bits, 13 only 61.1.
        {"abcdefghijkmnp", std::nullopt},
        {"abcdefghijkmn", Weakness::LowStrength},
        {"qzmkfwhxpvtrbnlcyjdgsaeu", std::nullopt},      // 24 of them, as the generator makes
        {"Ab1!Ab1!Ab", std::nullopt},                    // 10 of 94 characters: 65.5 bits
        {"Ab1!Ab1!A", Weakness::LowStrength},            // 9: 59.0
        {"7391846205739184620", Weakness::LowStrength},  // 19 digits: 63.1
        {"73918462057391846205", std::nullopt},          // 20: 66.4
        {"!#$%&()*+,-.", Weakness::LowStrength},         // 12 symbols: 60.0
        {"!#$%&()*+,-./", std::nullopt},                 // 13: 65.0
        {"aa aa aa aa", std::nullopt},                   // a space counts as a symbol
        {"さくらもちとあおいうみ", std::nullopt},        // 11 kana: 72.4
        {"さくらもちとあおい", Weakness::LowStrength},   // 9: 59.3
        {"Password1234", Weakness::Common},              // on the list whatever its strength
        {"QWERTYUIOP123", Weakness::Common},
        {"password", Weakness::Common},
        // Digits and symbols added to the end of a word on the list.
        {"Password2024!", Weakness::Common},
        {"Sakura2024!!", Weakness::Common},
        {"sakura-2024-06-15!!", Weakness::Common},
        {"さくら2024!!", Weakness::Common},
        {"Password12345x", std::nullopt},  // a letter at the end: not a listed word plus digits
        {"2024Password!!", std::nullopt},  // added in front
        {"!!2024!!", Weakness::LowStrength},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(checkup::weakness(c.password), c.expected) << c.password;
    }
    EXPECT_NEAR(checkup::estimated_bits("abcdefghijkmnp"), 14 * std::log2(26.0), 1e-9);
    EXPECT_NEAR(checkup::estimated_bits("Ab1!"), 4 * std::log2(94.0), 1e-9);
    EXPECT_NEAR(checkup::estimated_bits("aあ"), 2 * std::log2(26.0 + checkup::OTHER_ALPHABET),
                1e-9);
}

// Whatever the generator calls at least "普通" (WEAK_BELOW_BITS or more) the check-up does not
// call weak for its strength: every class combination at every length, every passphrase shape.
TEST(Checkup, NoPasswordTheGeneratorCallsStrongEnoughIsWeakForItsStrength) {
    std::mt19937 prng(20260615);
    const generator::RandomBytes seeded = [&prng](unsigned char* out, int size) {
        for (int i = 0; i < size; ++i)
            out[i] = static_cast<unsigned char>(prng());
        return true;
    };
    // Every draw 0: the shortest words ("aa") a passphrase can have.
    const generator::RandomBytes zeros = [](unsigned char* out, int size) {
        std::fill(out, out + size, 0);
        return true;
    };
    int checked = 0;
    const auto check = [&](const GeneratorOptions& o, const generator::RandomBytes& bytes) {
        const Secret pw = generator::generate(o, bytes);
        if (generator::strength_bits(o) < generator::WEAK_BELOW_BITS) return;
        ++checked;
        EXPECT_NE(checkup::weakness(pw.view()), Weakness::LowStrength)
            << pw.view() << " (" << generator::strength_bits(o) << " bits)";
    };
    for (unsigned classes = 1; classes < 16; ++classes) {
        for (bool ambiguous : {false, true}) {
            for (int length = generator::MIN_LENGTH; length <= generator::MAX_LENGTH; ++length) {
                check(test::character_options(classes, length, ambiguous), seeded);
            }
        }
    }
    for (int words = generator::MIN_WORDS; words <= generator::MAX_WORDS; ++words) {
        for (std::string_view separator : generator::SEPARATORS) {
            for (bool capital : {false, true}) {
                GeneratorOptions o;
                o.mode = GeneratorOptions::Mode::Passphrase;
                o.words = words;
                o.separator = std::string(separator);
                o.capital_and_digits = capital;
                check(o, zeros);
                for (int i = 0; i < 5; ++i)
                    check(o, seeded);
            }
        }
    }
    EXPECT_GT(checked, 3000);
}

TEST(Checkup, ExpiryTexts) {
    struct Case {
        const char* text;
        std::optional<std::pair<int, int>> expected;  // year, month
    };
    const Case cases[] = {
        {"12/27", {{2027, 12}}},
        {"1/28", {{2028, 1}}},
        {" 03/2026 ", {{2026, 3}}},
        {"0527", {{2027, 5}}},
        {"05-27", {{2027, 5}}},
        {"05.27", {{2027, 5}}},
        {"１２／２７", {{2027, 12}}},
        // Year first.
        {"2027-05", {{2027, 5}}},
        {"2027/5", {{2027, 5}}},
        {"２０２７．０５", {{2027, 5}}},
        // Spaces around the separator, or a space alone.
        {"12 / 27", {{2027, 12}}},
        {"12　／　27", {{2027, 12}}},  // ideographic spaces
        {"12 27", {{2027, 12}}},
        // Written in Japanese.
        {"2027年5月", {{2027, 5}}},
        {"２０２７年１２月", {{2027, 12}}},
        {"27年5月", {{2027, 5}}},
        {"2027年 5月", {{2027, 5}}},
        {"2027年5", {{2027, 5}}},
        // The long-vowel mark and dashes that Japanese input gives for "-".
        {"１２ー２７", {{2027, 12}}},
        {"12ｰ27", {{2027, 12}}},
        {"12−27", {{2027, 12}}},
        {"12–2027", {{2027, 12}}},
        // Not an expiry.
        {"13/27", std::nullopt},
        {"00/27", std::nullopt},
        {"2027-13", std::nullopt},
        {"2027/2028", std::nullopt},
        {"", std::nullopt},
        {"12/", std::nullopt},
        {"/27", std::nullopt},
        {"12/2", std::nullopt},
        {"12/27/1", std::nullopt},
        {"来月", std::nullopt},
        {"123/27", std::nullopt},
        {"12//27", std::nullopt},
        {"527", std::nullopt},
        {"5月2027年", std::nullopt},
        {"2027年月", std::nullopt},
        {"2027月5年", std::nullopt},
        {"202705", std::nullopt},
        {"12 / 27 / 1", std::nullopt},
        {"1 2/27", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto got = checkup::parse_expiry(c.text);
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.text;
        if (got) {
            EXPECT_EQ(got->year, c.expected->first) << c.text;
            EXPECT_EQ(got->month, c.expected->second) << c.text;
        }
    }
}

Entry login(const char* password, const char* updated = "2026-12-01 10:00") {
    Json j = Json::object();
    j["category"] = "web";
    j["site"] = "s";
    j["user"] = "u";
    j["password"] = password;
    j["updated"] = updated;
    return Entry::from_json(j);
}

Entry card(const char* expiry) {
    Json j = Json::object();
    j["category"] = "card";
    j["card_number"] = "4111111111111111";
    j["expiry_mm_yy"] = expiry;
    j["site"] = "VISA 1111";
    j["user"] = "TARO";
    j["password"] = "";
    j["updated"] = "2026-12-01 10:00";
    return Entry::from_json(j);
}

constexpr const char* NOW = "2026-12-15 09:30";

TEST(Checkup, ReusedPasswordsAreGroupedInListOrder) {
    const EntryList entries = {
        login("Shared-Secret-99"),
        login("Unique-Password-1"),
        login("Other-Shared-77"),
        login("Shared-Secret-99"),
        login(""),
        login(""),
        login("Other-Shared-77"),
        login("Shared-Secret-99"),
        card("12/30"),
        card("12/31"),
    };
    const auto report = checkup::run(entries, NOW);
    ASSERT_EQ(report.reused.size(), 2u);  // empty passwords (none set, cards) are not shared ones
    EXPECT_EQ(report.reused[0], (std::vector<std::size_t>{0, 3, 7}));
    EXPECT_EQ(report.reused[1], (std::vector<std::size_t>{2, 6}));
    EXPECT_TRUE(report.weak.empty());
    EXPECT_TRUE(report.old.empty());
    EXPECT_TRUE(report.cards.empty());
}

TEST(Checkup, TwoStepKeysAreNoPasswords) {
    // A login's two-step key is a secret of its own: never grouped, judged or dated as a
    // password, even where one key is shared or a login holds nothing else.
    const auto with_key = [](const char* password, const char* updated) {
        Entry e = login(password, updated);
        e.set_text("totp", "otpauth://totp/x?secret=MZXW6YTBOI");
        return e;
    };
    const EntryList entries = {
        with_key("", "2019-01-01 00:00"),
        with_key("", "2019-01-01 00:00"),
        with_key("Unique-Password-1", "2026-12-01 10:00"),
        with_key("Unique-Password-2", "2026-12-01 10:00"),
    };
    const auto report = checkup::run(entries, NOW);
    EXPECT_TRUE(report.reused.empty());
    EXPECT_TRUE(report.weak.empty());
    EXPECT_TRUE(report.old.empty());
}

TEST(Checkup, WeakOldAndCards) {
    Json no_stamp = Json::object();
    no_stamp["category"] = "web";
    no_stamp["password"] = "Long-Enough-Password-1";
    Json listed = Json::object();
    listed["category"] = "card";
    listed["expiry_mm_yy"] = Json::array({12, 27});  // not text: unreadable, never a crash
    listed["updated"] = 20200101;
    Json number = listed;
    number["expiry_mm_yy"] = 1227;  // a number still reads as "MMYY"
    Json null_expiry = listed;
    null_expiry["expiry_mm_yy"] = nullptr;
    Json no_expiry = listed;
    no_expiry.erase("expiry_mm_yy");
    Entry old_card = card("12/30");
    old_card.set_text("updated", "2019-01-01 00:00");
    Json old_bank = Json::object();
    old_bank["category"] = "bank";
    old_bank["bank_name"] = "Mizuho";
    old_bank["password"] = "";
    old_bank["updated"] = "2019-01-01 00:00";
    const EntryList entries = {
        login("short"),                                   // 0 weak
        login("Good-Password-2026", "2025-12-15 09:29"),  // 1 exactly a year: not old
        login("Good-Password-2025", "2025-12-14 23:59"),  // 2 old
        login("Good-Password-2024", "garbage"),           // 3 unreadable stamp: not old
        Entry::from_json(no_stamp),                       // 4 no stamp
        card("11/26"),                                    // 5 expired last month
        card("12/26"),                                    // 6 ends this month: soon
        card("02/27"),                                    // 7 ends 28 Feb, past 15 Feb: fine
        card("2027年1月"),                                // 8 ends 31 Jan: soon
        card("13/27"),                                    // 9 unreadable
        card(""),                                         // 10 no expiry typed: not listed
        card("   "),                                      // 11 the same
        Entry::from_json(listed),                         // 12 unreadable
        Entry::from_json(number),                         // 13 fine
        Entry::from_json(null_expiry),                    // 14 no expiry
        Entry::from_json(no_expiry),                      // 15 no expiry
        login("password", "2019-01-01 00:00"),            // 16 weak and old
        old_card,                                         // 17 no password to change: not old
        Entry::from_json(old_bank),                       // 18 the same
        login("", "2019-01-01 00:00"),                    // 19 the same
    };
    const auto report = checkup::run(entries, NOW);
    ASSERT_EQ(report.weak.size(), 2u);
    EXPECT_EQ(report.weak[0].entry, 0u);
    EXPECT_EQ(report.weak[0].why, Weakness::LowStrength);
    EXPECT_NEAR(report.weak[0].bits, 5 * std::log2(26.0), 1e-9);
    EXPECT_EQ(report.weak[1].entry, 16u);
    EXPECT_EQ(report.weak[1].why, Weakness::Common);
    EXPECT_EQ(report.old, (std::vector<std::size_t>{2, 16}));
    struct Listed {
        std::size_t entry;
        Expiry state;
        std::optional<checkup::YearMonth> month;
        bool operator==(const Listed&) const = default;
    };
    std::vector<Listed> cards;
    for (const auto& c : report.cards)
        cards.push_back({c.entry, c.state, c.expiry});
    const std::vector<Listed> expected = {
        {5, Expiry::Expired, checkup::YearMonth{2026, 11}},
        {6, Expiry::Soon, checkup::YearMonth{2026, 12}},
        {8, Expiry::Soon, checkup::YearMonth{2027, 1}},
        {9, Expiry::Unreadable, std::nullopt},
        {12, Expiry::Unreadable, std::nullopt},
    };
    EXPECT_EQ(cards, expected);
}

TEST(Checkup, TheWarningWindowEndsOnTheLastDayOfShortMonths) {
    // 31 December plus two months is the end of February; a card ending in February is listed,
    // one ending in March is not.
    const EntryList entries = {card("02/27"), card("03/27")};
    const auto report = checkup::run(entries, "2026-12-31 12:00");
    ASSERT_EQ(report.cards.size(), 1u);
    EXPECT_EQ(report.cards[0].entry, 0u);
    EXPECT_EQ(report.cards[0].state, Expiry::Soon);
}

}  // namespace
}  // namespace kiv

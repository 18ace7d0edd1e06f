#include "vault/password_checkup.h"

#include <gtest/gtest.h>

#include <string>

namespace kiv {
namespace {

using Weakness = CheckupReport::Weakness;
using Expiry = CheckupReport::Expiry;

TEST(Checkup, Weakness) {
    struct Case {
        const char* password;
        std::optional<Weakness> expected;
    };
    const Case cases[] = {
        {"", std::nullopt},
        {"Ab1!Ab1!Ab1", Weakness::Short},         // 11 characters
        {"Ab1!Ab1!Ab1!", std::nullopt},           // 12, four classes
        {"abcdefghijkmnop", Weakness::OneClass},  // lower case only
        {"ABCDEFGHIJKMNOP", Weakness::OneClass},
        {"739184620573918", Weakness::OneClass},
        {"!#$%&()*+,-./:;<", Weakness::OneClass},
        {"さくらもちとあおいうみのそら", Weakness::OneClass},  // 14 kana
        {"さくらもちとあおいうみ2024", std::nullopt},
        {"さくらもちとあおいうみ", Weakness::Short},  // 11 code points, 33 bytes
        {"correcthorse7", std::nullopt},
        {"Password1234", Weakness::Common},  // long enough and mixed, but on the list
        {"QWERTYUIOP123", Weakness::Common},
        {"123456789012", Weakness::Common},
        {"password", Weakness::Common},
        {"Password12345x", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(checkup::weakness(c.password), c.expected) << c.password;
    }
}

TEST(Checkup, ExpiryTexts) {
    struct Case {
        const char* text;
        std::optional<std::pair<int, int>> expected;  // year, month
    };
    const Case cases[] = {
        {"12/27", {{2027, 12}}},      {"1/28", {{2028, 1}}},     {" 03/2026 ", {{2026, 3}}},
        {"0527", {{2027, 5}}},        {"05-27", {{2027, 5}}},    {"05.27", {{2027, 5}}},
        {"１２／２７", {{2027, 12}}}, {"13/27", std::nullopt},   {"00/27", std::nullopt},
        {"", std::nullopt},           {"12/", std::nullopt},     {"/27", std::nullopt},
        {"12/2", std::nullopt},       {"12/27/1", std::nullopt}, {"来月", std::nullopt},
        {"123/27", std::nullopt},     {"12//27", std::nullopt},  {"527", std::nullopt},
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

TEST(Checkup, WeakOldAndCards) {
    Json no_stamp = Json::object();
    no_stamp["category"] = "web";
    no_stamp["password"] = "Long-Enough-Password-1";
    Json numeric = Json::object();
    numeric["category"] = "card";
    numeric["expiry_mm_yy"] = Json::array({12, 27});  // not text: unreadable, never a crash
    numeric["updated"] = 20200101;
    const EntryList entries = {
        login("short"),                                   // 0 weak
        login("Good-Password-2026", "2025-12-15 09:29"),  // 1 exactly a year: not old
        login("Good-Password-2025", "2025-12-14 23:59"),  // 2 old
        login("Good-Password-2024", "garbage"),           // 3 unreadable stamp: not old
        Entry::from_json(no_stamp),                       // 4 no stamp
        card("11/26"),                                    // 5 expired last month
        card("12/26"),                                    // 6 ends this month: soon
        card("02/27"),                                    // 7 ends 28 Feb, past 15 Feb: fine
        card("01/27"),                                    // 8 ends 31 Jan: soon
        card("13/27"),                                    // 9 unreadable
        card(""),                                         // 10 unreadable
        Entry::from_json(numeric),                        // 11 unreadable
        login("password", "2019-01-01 00:00"),            // 12 weak and old
    };
    const auto report = checkup::run(entries, NOW);
    ASSERT_EQ(report.weak.size(), 2u);
    EXPECT_EQ(report.weak[0].entry, 0u);
    EXPECT_EQ(report.weak[0].why, Weakness::Short);
    EXPECT_EQ(report.weak[1].entry, 12u);
    EXPECT_EQ(report.weak[1].why, Weakness::Common);
    EXPECT_EQ(report.old, (std::vector<std::size_t>{2, 12}));
    std::vector<std::pair<std::size_t, Expiry>> cards;
    for (const auto& c : report.cards)
        cards.emplace_back(c.entry, c.state);
    EXPECT_EQ(cards, (std::vector<std::pair<std::size_t, Expiry>>{{5, Expiry::Expired},
                                                                  {6, Expiry::Soon},
                                                                  {8, Expiry::Soon},
                                                                  {9, Expiry::Unreadable},
                                                                  {10, Expiry::Unreadable},
                                                                  {11, Expiry::Unreadable}}));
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

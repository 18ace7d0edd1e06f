// The entry dialog's tables without widgets: cross-mapping between the field sets, the values an
// entry opens with, and the record a save builds (required fields, derived members, trimming).

#include "ui/entry/entry_fields.h"

#include <gtest/gtest.h>

#include "ui/common/qt_text.h"
#include "ui/entry/entry_record.h"
#include "ui/support/member_names.h"
#include "vault/model/json_text.h"

namespace kiv::test {
namespace {

using ui::entry::build_entry_record;
using ui::entry::cross_map_fields;
using ui::entry::FieldValues;
using ui::entry::values_from_entry;

TEST(EntryFields, FieldSetFollowsTheKeyAlone) {
    EXPECT_EQ(ui::entry::field_mode_for("card"), "card");
    EXPECT_EQ(ui::entry::field_mode_for("bank"), "bank");
    for (const char* key : {"web", "other", "c_1234abcd", "", "Card"})
        EXPECT_EQ(ui::entry::field_mode_for(key), "std") << key;
}

TEST(EntryFields, CrossMapCarriesOnlyTheListedPairs) {
    const FieldValues std_v{{"site", "S"}, {"user", "U"}, {"password", "P"}};
    const FieldValues card_v{
        {"card_brand", "B"}, {"card_number", "N"}, {"expiry", "E"}, {"holder", "H"}, {"csc", "C"}};
    const FieldValues bank_v{{"bank_name", "BN"},
                             {"branch_name", "BR"},
                             {"account_number", "A"},
                             {"bank_holder", "BH"},
                             {"bank_type", "T"}};
    struct Case {
        const char* from;
        const FieldValues* values;
        const char* to;
        FieldValues expected;
    };
    const std::vector<Case> cases{
        {"std", &std_v, "card", {{"holder", "U"}, {"card_number", "P"}}},
        {"std", &std_v, "bank", {{"bank_name", "S"}, {"account_number", "U"}}},
        {"card", &card_v, "std", {{"user", "H"}, {"password", "N"}}},
        {"card", &card_v, "bank", {{"bank_holder", "H"}, {"account_number", "N"}}},
        {"bank", &bank_v, "std", {{"site", "BN"}, {"user", "A"}}},
        {"bank", &bank_v, "card", {{"holder", "BH"}, {"card_number", "A"}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cross_map_fields(c.from, *c.values, c.to), c.expected) << c.from << c.to;
    // A missing source value counts as empty; values are carried untrimmed.
    EXPECT_EQ(cross_map_fields("std", {{"password", " p "}}, "card"),
              (FieldValues{{"holder", ""}, {"card_number", " p "}}));
}

TEST(EntryFields, BlankMeansOnlyWhiteSpaceIdeographicSpaceIncluded) {
    EXPECT_TRUE(ui::entry::is_blank(""));
    EXPECT_TRUE(ui::entry::is_blank(" \t\u3000\n"));
    EXPECT_FALSE(ui::entry::is_blank(" x "));
    EXPECT_EQ(ui::entry::trimmed("\u3000 a b \u3000"), "a b");
    EXPECT_FALSE(ui::entry::any_non_blank({{"a", " "}, {"b", "\u3000"}}));
    EXPECT_TRUE(ui::entry::any_non_blank({{"a", " "}, {"b", "x"}}));
}

TEST(EntryRecord, OpensEntriesWithTheFallbacksForMissingMembers) {
    const Entry plain = Entry::from_json(
        Json::parse(R"({"category":"card","site":"S","user":"U","password":"P"})"));
    EXPECT_EQ(values_from_entry("card", plain), (FieldValues{{"card_brand", ""},
                                                             {"card_number", "P"},
                                                             {"expiry", ""},
                                                             {"holder", "U"},
                                                             {"csc", ""}}));
    EXPECT_EQ(values_from_entry("bank", plain), (FieldValues{{"bank_name", "S"},
                                                             {"branch_name", ""},
                                                             {"account_number", "U"},
                                                             {"bank_holder", ""},
                                                             {"bank_type", ""}}));
    // Dedicated members win over the general ones; null reads as "".
    const Entry card = Entry::from_json(Json::parse(R"({"category":"card","card_number":"4111",
        "cardholder":"H","password":"P","user":"U","expiry_mm_yy":"01/30","csc":null})"));
    const FieldValues v = values_from_entry("card", card);
    EXPECT_EQ(v.at("card_number"), "4111");
    EXPECT_EQ(v.at("holder"), "H");
    EXPECT_EQ(v.at("expiry"), "01/30");
    EXPECT_EQ(v.at("csc"), "");
    const Entry std_entry = Entry::from_json(Json::parse(R"({"site":"S","user":"U"})"));
    EXPECT_EQ(values_from_entry("std", std_entry),
              (FieldValues{{"site", "S"}, {"user", "U"}, {"password", ""}, {"totp", ""}}));
}

// Every required field of every set, left empty (or blank) one at a time.
TEST(EntryRecord, EachMissingRequiredFieldGivesTheTextOfItsSet) {
    const QString std_msg = "サービス名・ユーザー名・パスワードは必須です。";
    const QString card_msg = "カード番号・有効期限（MM/YY）・名義・CSC はすべて必須です。";
    const QString bank_msg = "銀行名・支店名・口座番号は必須です。";
    const FieldValues std_full{{"site", "s"}, {"user", "u"}, {"password", "p"}};
    const FieldValues card_full{
        {"card_brand", "b"}, {"card_number", "1"}, {"expiry", "e"}, {"holder", "h"}, {"csc", "c"}};
    const FieldValues bank_full{{"bank_name", "b"},
                                {"branch_name", "r"},
                                {"account_number", "a"},
                                {"bank_holder", "h"},
                                {"bank_type", "t"}};
    struct Case {
        std::string cat;
        const FieldValues* full;
        std::string emptied;
        QString blank;  // what the field holds instead
        QString message;
    };
    const std::vector<Case> cases{
        {"web", &std_full, "site", "  ", std_msg},
        {"web", &std_full, "user", "\u3000", std_msg},
        {"web", &std_full, "password", "", std_msg},
        {"c_new", &std_full, "site", "", std_msg},
        {"card", &card_full, "card_number", " ", card_msg},
        {"card", &card_full, "expiry", "", card_msg},
        {"card", &card_full, "holder", "", card_msg},
        {"card", &card_full, "csc", "\t", card_msg},
        {"bank", &bank_full, "bank_name", "", bank_msg},
        {"bank", &bank_full, "branch_name", " ", bank_msg},
        {"bank", &bank_full, "account_number", "", bank_msg},
    };
    for (const auto& c : cases) {
        FieldValues v = *c.full;
        v[c.emptied] = c.blank;
        const auto built = build_entry_record(c.cat, v, "");
        EXPECT_FALSE(built.record.has_value()) << c.cat << " " << c.emptied;
        EXPECT_EQ(built.warning, c.message) << c.cat << " " << c.emptied;
    }
    // The optional fields are not required.
    for (auto [cat, full, optional] : {std::tuple{"card", &card_full, "card_brand"},
                                       std::tuple{"bank", &bank_full, "bank_holder"},
                                       std::tuple{"bank", &bank_full, "bank_type"}}) {
        FieldValues v = *full;
        v[optional] = "";
        EXPECT_TRUE(build_entry_record(cat, v, "").record.has_value()) << optional;
    }
}

TEST(EntryRecord, StandardRecordTrimsAllButThePassword) {
    const auto built = build_entry_record(
        "sns", {{"site", "  example.com \u3000"}, {"user", " me "}, {"password", " "}},
        "\n  line1\nline2  \n");
    ASSERT_TRUE(built.record);
    const Json& r = *built.record;
    EXPECT_EQ(keys_of(r),
              (std::vector<std::string>{"category", "site", "user", "password", "note"}));
    EXPECT_EQ(r["category"], "sns");
    EXPECT_EQ(r["site"], "example.com");
    EXPECT_EQ(r["user"], "me");
    EXPECT_EQ(r["password"], " ");  // a single space counts as given and stays as typed
    EXPECT_EQ(r["note"], "line1\nline2");
}

TEST(EntryRecord, CardRecordDerivesTitleAndUser) {
    struct Case {
        QString brand, number;
        std::string site;
    };
    const std::vector<Case> cases{
        {"VISA", "4111 1111 1111 1234", "VISA ••••1234"},
        {" JCB ", "123", "JCB ••••123"},  // shorter than four: the whole number
        {"", "98765", "カード ••••8765"},
        {"  ", "１２３４５", "カード ••••２３４５"},  // characters, not bytes
    };
    for (const auto& c : cases) {
        const auto built = build_entry_record("card",
                                              {{"card_brand", c.brand},
                                               {"card_number", c.number},
                                               {"expiry", " 12/30 "},
                                               {"holder", " TARO YAMADA "},
                                               {"csc", " 123 "}},
                                              "memo");
        ASSERT_TRUE(built.record) << c.site;
        const Json& r = *built.record;
        EXPECT_EQ(keys_of(r), (std::vector<std::string>{"category", "card_brand", "card_number",
                                                        "expiry_mm_yy", "cardholder", "csc", "note",
                                                        "site", "user", "password"}));
        EXPECT_EQ(r["category"], "card");
        EXPECT_EQ(r["site"], c.site);
        EXPECT_EQ(r["card_brand"], ui::utf8(ui::entry::trimmed(c.brand)));
        EXPECT_EQ(r["expiry_mm_yy"], "12/30");
        EXPECT_EQ(r["cardholder"], "TARO YAMADA");
        EXPECT_EQ(r["user"], "TARO YAMADA");
        EXPECT_EQ(r["csc"], "123");
        EXPECT_EQ(r["password"], "");
    }
}

TEST(EntryRecord, BankRecordDerivesSiteAndUser) {
    const auto built = build_entry_record("bank",
                                          {{"bank_name", " みずほ銀行 "},
                                           {"branch_name", "渋谷支店"},
                                           {"account_number", " 1234567 "},
                                           {"bank_holder", ""},
                                           {"bank_type", "普通"}},
                                          "");
    ASSERT_TRUE(built.record);
    const Json& r = *built.record;
    EXPECT_EQ(keys_of(r),
              (std::vector<std::string>{"category", "bank_name", "branch_name", "account_number",
                                        "bank_holder", "bank_deposit_type", "note", "site", "user",
                                        "password"}));
    EXPECT_EQ(r["site"], "みずほ銀行");
    EXPECT_EQ(r["user"], "渋谷支店 ／ 1234567");
    EXPECT_EQ(r["bank_deposit_type"], "普通");
    EXPECT_EQ(r["bank_holder"], "");
    EXPECT_EQ(r["password"], "");
}

}  // namespace
}  // namespace kiv::test

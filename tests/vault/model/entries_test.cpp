/*
 * Covers what is derived from an entry, namely its note preview, search text, message title and
 * display members, and the list operations that append, replace and erase entries. The category
 * key selects a field set, which in turn decides the members that are searched and the one that
 * counts as secret. Most inputs are JSON literals turned into Entry records first, while upsert
 * takes the JSON itself and a ready time stamp. The last test fixes the clock to check the
 * patterns such stamps are written in.
 */
#include "vault/model/entries.h"

#include <gtest/gtest.h>

#include <string>

#include "vault/fake_clock.h"

namespace kiv {
namespace {

Json note_entry(const Json& note) {
    Json e = Json::object();
    e["category"] = "web";
    e["site"] = "s";
    // A discarded value stands for "no note member at all", which keeps that case apart from a
    // note that is null.
    if (!note.is_discarded()) e["note"] = note;
    return e;
}

// Repeats a whole string, because the std::string fill constructor repeats a single char and "あ"
// takes three bytes in UTF-8.
std::string repeat(const std::string& unit, int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s += unit;
    return s;
}

struct PreviewCase {
    const char* name;
    Json note;  // discarded: no member
    std::string expected;
};

TEST(NotePreview, Table) {
    // Forty of these characters are 120 bytes, so a limit counted in bytes would cut this text and
    // fail the case that expects it whole.
    const std::string forty = repeat("あ", 40);
    // Blanks are trimmed at both ends, each line break becomes one blank (CR LF counts as one
    // break), and the cut comes last. In the final case 20 + 1 + 20 makes 41 code points, so one
    // "y" gives way to the ellipsis, which itself is not counted in the forty.
    const PreviewCase cases[] = {
        {"absent", Json(Json::value_t::discarded), ""},
        {"null", Json(nullptr), ""},
        {"blank only", Json(" \t\u3000\n "), ""},
        {"trimmed", Json("  hello \u3000"), "hello"},
        {"exactly forty code points", Json(forty), forty},
        {"forty-one code points", Json(forty + "い"), forty + "\u2026"},
        {"forty-one ASCII", Json(repeat("a", 41)), repeat("a", 40) + "\u2026"},
        {"every line break", Json("a\nb\r\nc\rd\ve\ff\x1cg\u0085h\u2028i\u2029j"),
         "a b c d e f g h i j"},
        {"empty line gives two blanks", Json("a\n\nb"), "a  b"},
        {"other white space stays", Json("a\tb  c"), "a\tb  c"},
        {"joined before cutting", Json(repeat("x", 20) + "\n" + repeat("y", 20)),
         repeat("x", 20) + " " + repeat("y", 19) + "\u2026"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(note_preview(Entry::from_json(note_entry(c.note))), c.expected) << c.name;
    }
    // The optional second argument replaces the limit of forty: three code points stay, then the
    // ellipsis.
    EXPECT_EQ(note_preview(Entry::from_json(note_entry(Json("abcdef"))), 3), "abc\u2026");
}

TEST(EntrySearchBlob, JoinsWithoutSeparatorsSoTermsMatchAcrossMembers) {
    const Json e = {{"category", "web"}, {"site", "xa"}, {"user", "bcx"}, {"password", "p"}};
    // Site "xa" followed directly by user "bcx" gives "xabcx", in which "abc" is found; a
    // separator between the members would prevent that.
    EXPECT_NE(entry_search_blob(Entry::from_json(e)).find("abc"), std::string::npos);
}

TEST(EntrySearchBlob, IncludesSecretsOfEachFieldSetAndLowerCases) {
    const Json card = {{"category", "card"},    {"card_brand", "VISA"},
                       {"card_number", "4111"}, {"expiry_mm_yy", "12/30"},
                       {"cardholder", "TARO"},  {"csc", "987"},
                       {"site", "S"},           {"user", "U"},
                       {"note", "Ｎｏｔｅ"}};
    // The order is fixed and not that of the record: site, user and note come before the card
    // members although they stand last above. Lower-casing reaches full-width letters too.
    EXPECT_EQ(entry_search_blob(Entry::from_json(card)), "suｎｏｔｅvisa411112/30taro987");

    const Json bank = {{"category", "bank"},  {"bank_name", "ÄBank"},
                       {"branch_name", "Br"}, {"account_number", "1234567"},
                       {"bank_holder", "H"},  {"bank_deposit_type", "普通"},
                       {"password", "PW"},    {"card_number", "ignored"}};
    // A bank entry adds its password and bank members, with "Ä" lowered to "ä"; its stray
    // card_number is left out because the field set does not include it.
    EXPECT_EQ(entry_search_blob(Entry::from_json(bank)), "pwäbankbr1234567h普通");

    // The card members of an entry in a standard category are not searched, nor is a login's
    // two-step key.
    const Json moved = {{"category", "other"},
                        {"site", "s"},
                        {"card_number", "4111"},
                        {"totp", "otpauth://totp/x?secret=MZXW6YTBOI"}};
    EXPECT_EQ(entry_search_blob(Entry::from_json(moved)), "s");
    EXPECT_EQ(entry_search_blob(Entry()), "");
}

TEST(EntryTitleForMessage, Table) {
    struct Case {
        Json e;
        std::string expected;
    };
    // A bank entry tries the bank name, then the site, then a generic title; a card goes from the
    // site to its generic title and ignores the cardholder. Empty and null texts count as missing,
    // so they fall through to the next choice.
    const Case cases[] = {
        {{{"category", "bank"}, {"bank_name", "B銀行"}, {"site", "S"}}, "B銀行"},
        {{{"category", "bank"}, {"bank_name", ""}, {"site", "S"}}, "S"},
        {{{"category", "bank"}, {"site", nullptr}}, "銀行口座"},
        {{{"category", "card"}, {"site", "VISA ••••1111"}}, "VISA ••••1111"},
        {{{"category", "card"}, {"cardholder", "X"}}, "クレジットカード"},
        {{{"category", "web"}, {"site", "example"}}, "example"},
        {{{"category", "web"}, {"site", ""}}, "(無題)"},
        {Json::object(), "(無題)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(entry_title_for_message(Entry::from_json(c.e)), c.expected) << c.e.dump();
}

TEST(DerivedMembers, CardSiteAndBankUser) {
    EXPECT_EQ(card_display_site("VISA", "4111111111111111"), "VISA ••••1111");
    // An empty brand is replaced by a general word for a card, so the text does not begin with a
    // blank.
    EXPECT_EQ(card_display_site("", "4111111111111111"), "カード ••••1111");
    // A number shorter than four digits is shown whole instead of reading before its start.
    EXPECT_EQ(card_display_site("JCB", "12"), "JCB ••••12");
    EXPECT_EQ(bank_display_user("本店", "1234567"), "本店 ／ 1234567");
}

TEST(EntryText, AbsentAndNullReadAsEmpty) {
    const Json e = {{"a", "x"}, {"b", nullptr}, {"n", 12}};
    EXPECT_EQ(entry_text(e, "a"), "x");
    EXPECT_EQ(entry_text(e, "b"), "");
    EXPECT_EQ(entry_text(e, "missing"), "");
    // A value that is not text is given in its JSON form, so the number 12 reads as "12".
    EXPECT_EQ(entry_text(e, "n"), "12");
    // Asking an array for a member gives an empty text rather than an exception.
    EXPECT_EQ(entry_text(Json::array(), "a"), "");
}

TEST(FieldSets, FollowTheCategoryKeyAlone) {
    EXPECT_EQ(field_set_of_category("card"), FieldSet::Card);
    EXPECT_EQ(field_set_of_category("bank"), FieldSet::Bank);
    EXPECT_EQ(field_set_of_category("web"), FieldSet::Standard);
    // The empty key is treated as a standard category, so an entry without a category still has a
    // field set.
    EXPECT_EQ(field_set_of_category(""), FieldSet::Standard);
}

TEST(SecretMembers, FollowTheFieldSet) {
    EXPECT_EQ(secret_member_of_category("card").key, "card_number");
    EXPECT_EQ(secret_member_of_category("card").name, "カード番号");
    EXPECT_EQ(secret_member_of_category("bank").key, "account_number");
    EXPECT_EQ(secret_member_of_category("bank").name, "口座番号");
    // Categories with the standard field set share the password as their secret member.
    for (const char* category : {"web", "sns", ""}) {
        EXPECT_EQ(secret_member_of_category(category).key, "password") << category;
        EXPECT_EQ(secret_member_of_category(category).name, "パスワード") << category;
    }
}

TEST(EntryListUpsert, AppendsACopyStampedLast) {
    EntryList entries;
    const Json data = {
        {"category", "web"}, {"site", "s"}, {"user", "u"}, {"password", "p"}, {"note", ""}};
    entry_list::upsert(entries, std::nullopt, data, "2024-05-06 07:08");
    ASSERT_EQ(entries.size(), 1u);
    // The stamp goes into the stored copy; the caller's data must not gain an "updated" member.
    EXPECT_FALSE(data.contains("updated"));
    EXPECT_EQ(json_text::dump_compact(entries[0].to_json()),
              R"({"category": "web", "site": "s", "user": "u", "password": "p", "note": "", )"
              R"("updated": "2024-05-06 07:08"})");
}

TEST(EntryListUpsert, ReplacesTheWholeRecordAtItsPosition) {
    EntryList entries;
    entry_list::upsert(entries, std::nullopt, {{"site", "first"}}, "t0");
    entry_list::upsert(entries, std::nullopt,
                       {{"category", "card"}, {"card_number", "4111"}, {"site", "c"}}, "t0");
    entry_list::upsert(entries, std::nullopt, {{"site", "third"}}, "t0");
    // Position 1 held a card. Its card_number must be gone afterwards, which shows that the record
    // is replaced and not merged with the old one.
    entry_list::upsert(entries, 1, {{"category", "web"}, {"site", "w"}}, "t1");
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[1].to_json(), (Json{{"category", "web"}, {"site", "w"}, {"updated", "t1"}}));
    EXPECT_EQ(entries[0].value("site"), "first");
    EXPECT_EQ(entries[2].value("site"), "third");
}

TEST(EntryListUpsert, RefusesPositionsOutsideTheListAndNonObjects) {
    EntryList entries;
    // A position equal to the size is out of range as well; appending is asked for with nullopt.
    EXPECT_THROW(entry_list::upsert(entries, 0, Json::object(), "t"), std::out_of_range);
    EXPECT_THROW(entry_list::upsert(entries, std::nullopt, Json::array(), "t"),
                 std::invalid_argument);
    EXPECT_THROW(entry_list::erase(entries, 0), std::out_of_range);
    EXPECT_TRUE(entries.empty());
}

TEST(EntryListErase, LaterEntriesMoveUp) {
    EntryList entries =
        entry_list_from_json(Json::array({{{"site", "a"}}, {{"site", "b"}}, {{"site", "c"}}}));
    entry_list::erase(entries, 1);
    // Erasing position 1 of a, b, c leaves c at position 1, so positions held from before the call
    // no longer match.
    EXPECT_EQ(to_json(entries), Json::array({{{"site", "a"}}, {{"site", "c"}}}));
}

TEST(Clock, FormatsLocalTimeInTheEntryAndBackupPatterns) {
    // The clock object is not passed to now_local but takes effect through Clock itself, so it
    // must exist before the first call below.
    test::FakeClock clock(2024, 1, 2, 3, 4, 5);
    EXPECT_EQ(Clock::now_local(ENTRY_UPDATED_PATTERN), "2024-01-02 03:04");
    EXPECT_EQ(Clock::now_local("%Y%m%d_%H%M%S"), "20240102_030405");
    // 03:04:05 plus 21 hours is 00:04:05 on the next day, so the date has to roll over too.
    clock.advance(std::chrono::hours(21));
    EXPECT_EQ(Clock::now_local(ENTRY_UPDATED_PATTERN), "2024-01-03 00:04");
}

}  // namespace
}  // namespace kiv

// Bitwarden's unencrypted JSON export: logins, secure notes, cards and identities, with their
// folders; the encrypted export is refused with a message that says what to do.

#include "vault/import_formats/bitwarden_json.h"

#include <gtest/gtest.h>

#include "import_test_helpers.h"
#include "vault/import_formats/foreign_import.h"
#include "vault/import_formats/login_rules.h"
#include "vault/model/entries.h"
#include "vault/transfer/export_import.h"

namespace kiv::import_formats {
namespace {

// Each item stands for one way an entry can differ. The first has two addresses, a linked field
// with a null value, and a password whose blanks and quote must survive. The second has null
// notes, an empty password and a folder name with blanks around it. The last two, an unknown type
// and a bare string, can give no record.
constexpr std::string_view kExport = R"({
  "encrypted": false,
  "folders": [{"id": "f1", "name": "仕事"}, {"id": "f2", "name": " 買い物 "}],
  "items": [
    {"type": 1, "name": "社内ポータル", "folderId": "f1", "notes": "月曜に更新",
     "revisionDate": "2024-05-01T00:05:00.000Z",
     "fields": [{"name": "社員番号", "value": "E-77", "type": 0},
                {"name": "linked", "value": null, "type": 3}],
     "login": {"uris": [{"match": null, "uri": "https://portal.corp.example/"},
                        {"uri": "https://sso.corp.example/"}],
               "username": "yamada", "password": " p\"w ", "totp": "JBFHX9CSUMMI2IFV"}},
    {"type": 1, "name": "shop.example", "folderId": "f2", "notes": null,
     "login": {"uris": [{"uri": "https://shop.example/login"}], "username": "u", "password": ""}},
    {"type": 2, "name": "鍵の場所", "folderId": null, "notes": "玄関の棚", "secureNote": {"type": 0}},
    {"type": 3, "name": "会社のカード", "notes": "経費用",
     "card": {"cardholderName": "TARO YAMADA", "brand": "Visa", "number": "4111111111111111",
              "expMonth": "3", "expYear": "2029", "code": "123"}},
    {"type": 4, "name": "本人情報", "notes": "",
     "identity": {"title": "Mr", "firstName": "Taro", "lastName": "Yamada", "email": "t@example.jp",
                  "phone": "03-1234-5678", "postalCode": "100-0001", "city": "千代田区",
                  "address1": "1-1", "username": "taro", "passportNumber": "TK000"}},
    {"type": 9, "name": "unknown kind"},
    "not an item"
  ]
})";

TEST(BitwardenJson, LoginsNotesCardsAndIdentitiesWithTheirFolders) {
    // The expected "updated" is local time, so the zone is fixed for the whole test: revisionDate
    // 00:05 UTC becomes 09:05 in Japan. Items without a revisionDate take the import time passed
    // to map_foreign, 2026-03-01 12:34.
    test::JapanTimeZone zone;
    const auto file = read_foreign_text(kExport);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->source, Source::bitwarden_json);
    const ForeignImport imported = map_foreign(*file, {}, test::import_time());
    // In the first note the order matters: main address, the item's own notes, the further
    // address, then the custom fields as "name: value". The linked field leaves no line. The
    // second item's name only repeats the host of its address, so the address becomes the site and
    // the note stays empty.
    const Json expected = Json::parse(R"([
      {"site": "社内ポータル", "user": "yamada", "password": " p\"w ",
       "note": "https://portal.corp.example/\n月曜に更新\nhttps://sso.corp.example/\n社員番号: E-77",
       "totp": "otpauth://totp/?secret=JBFHX9CSUMMI2IFV", "updated": "2024-05-01 09:05"},
      {"site": "https://shop.example/login", "user": "u", "password": "", "note": "",
       "updated": "2026-03-01 12:34"},
      {"site": "鍵の場所", "user": "", "password": "", "note": "玄関の棚",
       "updated": "2026-03-01 12:34"},
      {"card_brand": "Visa", "card_number": "4111111111111111", "expiry_mm_yy": "03/29",
       "cardholder": "TARO YAMADA", "csc": "123", "note": "会社のカード\n経費用",
       "site": "Visa ••••1111", "user": "TARO YAMADA", "password": "",
       "updated": "2026-03-01 12:34"},
      {"site": "本人情報", "user": "taro", "password": "",
       "note": "氏名: Mr Taro Yamada\nメール: t@example.jp\n電話: 03-1234-5678\n住所: 100-0001 千代田区 1-1\nパスポート番号: TK000",
       "updated": "2026-03-01 12:34"}
    ])");
    EXPECT_EQ(imported.records, kiv::Json(expected)) << imported.records.dump(1);
    // Folders run parallel to the records, one name for each and "" where there is none. Names
    // come trimmed, and skipped items take no place, so five records have five folders.
    EXPECT_EQ(imported.folders, (std::vector<std::string>{"仕事", "買い物", "", "", ""}));
    ASSERT_EQ(imported.skipped.size(), 2u);
    // For JSON, "line" is the item's position in the list counted from 1, not a line of the text:
    // the unknown type is sixth, the bare string seventh.
    EXPECT_EQ(imported.skipped[0].line, 6u);
    EXPECT_EQ(imported.skipped[1].line, 7u);
}

// Hidden fields (type 1) go last in the note, under a heading long enough that the list's one-line
// view of the note ends before their values, whatever the note held before them.
TEST(BitwardenJson, HiddenFieldsGoBelowAHeadingTheListsViewOfTheNoteNeverReaches) {
    // The first item lists its hidden field ahead of the visible one, so keeping the input order
    // would fail. The second hidden field has no name, the third belongs to a card, and the fourth
    // item has none at all.
    const auto file = read_foreign_text(R"({"items": [
      {"type": 1, "name": "a", "fields": [{"name": "PIN", "value": "Hidden-1", "type": 1},
                                        {"name": "会員番号", "value": "M-1", "type": 0}],
       "login": {"username": "u", "password": "p"}},
      {"type": 1, "name": "b", "notes": "短いメモ",
       "fields": [{"name": "", "value": "Hidden-2", "type": 1}], "login": {}},
      {"type": 3, "name": "c", "card": {"number": "4111111111111111"},
       "fields": [{"name": "暗証番号", "value": "Hidden-3", "type": 1}]},
      {"type": 2, "name": "d", "notes": "見えるメモ"}
    ]})");
    ASSERT_TRUE(file);
    const ForeignImport imported = map_foreign(*file, {}, test::import_time());
    ASSERT_EQ(imported.records.size(), 4u);
    const std::string heading = std::string(HIDDEN_FIELDS_HEADING);
    const struct {
        const char* before;  // what the note holds ahead of the hidden fields
        const char* hidden;
    } cases[] = {
        {"会員番号: M-1", "PIN: Hidden-1"}, {"短いメモ", "Hidden-2"}, {"c", "暗証番号: Hidden-3"}};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::string note = imported.records[i]["note"].get<std::string>();
        // For the first record this is "会員番号: M-1", the heading, then "PIN: Hidden-1", each on its
        // own line. A field without a name is written as its bare value, with no colon before it.
        EXPECT_EQ(note, std::string(cases[i].before) + "\n" + heading + "\n" + cases[i].hidden);
        // Every hidden value in the input starts with "Hidden", so finding that word in the
        // preview means a value has leaked into the list.
        const std::string shown = note_preview(Entry::from_json(imported.records[i]));
        EXPECT_EQ(shown.find("Hidden"), std::string::npos) << shown;
    }
    // Without hidden fields the note gets no heading.
    EXPECT_EQ(imported.records[3]["note"], "見えるメモ");
    EXPECT_EQ(imported.hidden_fields, 3u);
}

TEST(BitwardenJson, CardExpiryFromMonthAndYear) {
    const struct {
        const char* month;
        const char* year;
        // The month is padded to two digits and the year cut to its last two, so "3" and "2029"
        // give "03/29". With the year missing the month is kept with its slash, "07/"; with both
        // missing the result is empty, not a lone slash.
        const char* expected;
    } cases[] = {{"3", "2029", "03/29"}, {"12", "29", "12/29"}, {"", "", ""}, {"7", "", "07/"}};
    for (const auto& c : cases)
        EXPECT_EQ(expiry_from(c.month, c.year), c.expected) << c.month << "/" << c.year;
}

TEST(BitwardenJson, EncryptedExportIsRefusedWithWhatToDo) {
    try {
        // The refusal comes from reading, before anything is mapped, and as an exception: an empty
        // result would mean that the text is some other format.
        read_foreign_text(R"({"encrypted": true, "passwordProtected": true, "data": "2.x|y|z"})");
        FAIL() << "no error";
    } catch (const ImportError& e) {
        EXPECT_EQ(std::string(e.what()), MSG_BITWARDEN_ENCRYPTED);
    }
}

TEST(BitwardenJson, OtherJsonIsLeftToTheProgramsOwnImport) {
    // An empty result, not an ImportError, is what lets a caller go on to another reader. That
    // holds for the program's own two formats, for "items" that is no list, and even for text that
    // is not JSON.
    for (const char* text : {R"([{"site": "a", "user": "b"}])",
                             R"({"format": "kiv_export_v1", "salt": "x", "data": "y"})",
                             R"({"items": "not a list"})", "{ broken"}) {
        EXPECT_FALSE(read_foreign_text(text).has_value()) << text;
    }
}

}  // namespace
}  // namespace kiv::import_formats

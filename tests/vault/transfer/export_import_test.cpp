/*
 * Follows entries out to an export file and back into a vault. An entry list becomes bytes,
 * encrypted or plain, which are written to a file, recognised, parsed into JSON and finally merged
 * by apply_import into an entry list and a category list. The first tests cover the file formats
 * and what parsing refuses; the later ones work in memory on duplicate keys, the counts under each
 * policy and the exact members an overwrite changes. Several compare exact text, because member
 * order, number spelling and line breaks are part of what must survive.
 */
#include "vault/transfer/export_import.h"

#include <gtest/gtest.h>

#include <regex>
#include <system_error>

#include "support/test_env.h"
#include "vault/crypto/crypto.h"
#include "vault/model/default_categories.h"
#include "vault/transfer/export_test_entries.h"

namespace kiv::export_import {
namespace {
namespace fs = std::filesystem;

// The third entry has no category, which PlainExportRoundTripsByteForByte relies on.
Json sample_entries() {
    return test::sample_export_entries();
}

using test::pw;

using test::message_of;

// GoogleTest builds a new fixture for each test, so tests can reuse file names such as
// "plain.json" without seeing each other's files.
class ExportImportTest : public ::testing::Test {
protected:
    test::TempDir dir_;
};

// --- encrypted export ---

TEST_F(ExportImportTest, EncryptedExportRoundTrips) {
    const Json entries = sample_entries();
    const std::string bytes =
        encrypted_export_bytes(entry_list_from_json(entries), "エクスポート用pw");
    // regex_match must cover the whole text, so this also fixes the member order, the spacing and
    // the absence of a final line break. A 16-byte salt is 22 Base64 characters and "==".
    const std::regex form(R"(\{"format": "kiv_export_v1", "salt": "[A-Za-z0-9+/]{22}==", )"
                          R"("data": "gAAAAA[A-Za-z0-9_=-]+"\})");
    EXPECT_TRUE(std::regex_match(bytes, form)) << bytes;

    const fs::path file = dir_ / "export.json";
    write_export_file(file, bytes);
    EXPECT_TRUE(is_encrypted_export_file(file));
    EXPECT_EQ(parse_import_file(file, pw("エクスポート用pw")), entries);
}

TEST_F(ExportImportTest, EveryExportDrawsAFreshSalt) {
    // Same empty list and same password both times, so the salts can differ only if each call
    // draws its own.
    const Json a = json_text::parse(encrypted_export_bytes(EntryList{}, "pw"));
    const Json b = json_text::parse(encrypted_export_bytes(EntryList{}, "pw"));
    EXPECT_NE(a["salt"], b["salt"]);
    EXPECT_EQ(crypto::b64_decode(a["salt"].get<std::string>())->size(), 16u);
}

TEST_F(ExportImportTest, WrongPasswordOrDamagedDataGivesOneMessage) {
    const Json good =
        json_text::parse(encrypted_export_bytes(entry_list_from_json(sample_entries()), "right"));
    Json altered = good;
    std::string data = altered["data"].get<std::string>();
    // Swaps one character for another that is sure to differ and still belongs to the alphabet of
    // the data. The text therefore looks well formed, and the damage has to be noticed when it is
    // decrypted.
    data[data.size() / 2] = data[data.size() / 2] == 'A' ? 'B' : 'A';
    altered["data"] = data;
    Json missing = good;
    missing.erase("data");
    Json not_text = good;
    not_text["data"] = 5;

    // An empty optional means that no password was given, which must end in the same message as a
    // wrong one.
    struct Case {
        const char* name;
        Json file;
        std::optional<Secret> password;
    };
    Case cases[] = {
        {"wrong password", good, pw("wrong")},    {"no password", good, std::nullopt},
        {"altered data", altered, pw("right")},   {"missing data", missing, pw("right")},
        {"data not text", not_text, pw("right")},
    };
    for (auto& c : cases) {
        EXPECT_EQ(
            message_of([&] { parse_import_text(json_text::dump_compact(c.file), c.password); }),
            MSG_IMPORT_WRONG_PASSWORD)
            << c.name;
    }
}

TEST_F(ExportImportTest, BadSaltReachesTheCallerWithItsOwnDescription) {
    // The salt is absent, not Base64, or not text. The data "x" could not be decrypted either, so
    // a message about the salt shows that the salt is examined first.
    for (const char* text : {R"({"format": "kiv_export_v1", "data": "x"})",
                             R"({"format": "kiv_export_v1", "salt": "***", "data": "x"})",
                             R"({"format": "kiv_export_v1", "salt": 12, "data": "x"})"}) {
        const std::string msg = message_of([&] { parse_import_text(text, pw("pw")); });
        EXPECT_NE(msg.find("salt"), std::string::npos) << text << " -> " << msg;
    }
}

// --- plain export ---

TEST_F(ExportImportTest, PlainExportIsIndentedWithCrLfAndNoFinalBreak) {
    const Json entries = json_text::parse(R"([{"site": "日本", "user": "a"}, {"n": [1]}])");
    // Pins the two-space indent, the CR LF breaks and the Japanese text left unescaped, for nested
    // lists as well. An empty list stays "[]" with no break inside.
    EXPECT_EQ(plain_export_bytes(entry_list_from_json(entries)),
              "[\r\n  {\r\n    \"site\": \"日本\",\r\n    \"user\": \"a\"\r\n  },\r\n"
              "  {\r\n    \"n\": [\r\n      1\r\n    ]\r\n  }\r\n]");
    EXPECT_EQ(plain_export_bytes(EntryList{}), "[]");
}

TEST_F(ExportImportTest, PlainExportRoundTripsByteForByte) {
    const fs::path first = dir_ / "first.json";
    const fs::path second = dir_ / "second.json";
    write_export_file(first, plain_export_bytes(entry_list_from_json(sample_entries())));
    EXPECT_FALSE(is_encrypted_export_file(first));

    // Imports into an empty list, so the second file holds just what apply_import made of the
    // first.
    EntryList entries;
    Json categories = vault::default_categories_copy();
    const Json imported = parse_import_file(first, std::nullopt);
    apply_import(entries, categories, imported, DuplicateChoice::skip);
    write_export_file(second, plain_export_bytes(entries));
    // The entry without a category gains the fallback category; all else is byte-identical.
    Json expected = sample_entries();
    // Json keeps members in insertion order, so this puts the category last, where apply_import
    // adds it too. Elsewhere in the entry the bytes would not match.
    expected[2]["category"] = "other";
    EXPECT_EQ(test::read_file(second), plain_export_bytes(entry_list_from_json(expected)));

    // Once every entry has a category, the round trip is exact.
    EntryList again;
    apply_import(again, categories, parse_import_file(second, std::nullopt), DuplicateChoice::skip);
    write_export_file(first, plain_export_bytes(again));
    EXPECT_EQ(test::read_file(first), test::read_file(second));
}

TEST_F(ExportImportTest, ExportFilesAreCreatedOrEmptiedAndRewritten) {
    const fs::path file = dir_ / "e.json";
    write_export_file(file, "[]");
    EXPECT_EQ(test::read_file(file), "[]");
    // The new content is shorter than the old: without emptying the file first, "x]" would be
    // left.
    write_export_file(file, "x");  // an existing file is replaced
    EXPECT_EQ(test::read_file(file), "x");
}

TEST_F(ExportImportTest, ExportIntoAMissingFolderReachesTheCaller) {
    // The missing parent folders are not created on the way; the failure is thrown to the caller.
    EXPECT_THROW(write_export_file(dir_ / "no" / "such" / "e.json", "[]"), std::system_error);
}

// --- recognising and parsing import files ---

TEST_F(ExportImportTest, IsEncryptedExportFile) {
    struct Case {
        const char* name;
        std::string bytes;
        bool expected;
    };
    // Only the format member of a top-level object decides: empty salt and data still count as an
    // export, while a tagged object inside a list does not. A true result therefore does not
    // promise that the file can be decrypted.
    const Case cases[] = {
        {"export", R"({"format": "kiv_export_v1", "salt": "", "data": ""})", true},
        {"other tag", R"({"format": "kiv_export_v2"})", false},
        {"tag not text", R"({"format": 1})", false},
        {"list", R"([{"format": "kiv_export_v1"}])", false},
        {"vault file", R"({"format": 2, "salt": "", "entries": ""})", false},
        {"not JSON", "{", false},
        {"BOM", "\xEF\xBB\xBF{\"format\": \"kiv_export_v1\"}", false},
    };
    for (const auto& c : cases) {
        const fs::path file = dir_ / "f.json";
        test::write_file(file, c.bytes);
        EXPECT_EQ(is_encrypted_export_file(file), c.expected) << c.name;
    }
    // A missing file or a folder gives false and no exception, so the question can be put about
    // any path. parse_import_file, in contrast, throws for a missing file.
    EXPECT_FALSE(is_encrypted_export_file(dir_ / "missing.json"));
    EXPECT_FALSE(is_encrypted_export_file(dir_.path()));
}

TEST_F(ExportImportTest, BadImportFilesAreRefusedWithAMessage) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string message;  // empty: any non-empty message
    };
    // The brackets balance, so the depth alone is the reason to refuse. The parser has to stop
    // with an error and not run out of stack.
    const std::string deep = std::string(5000, '[') + std::string(5000, ']');
    // The binary case passes its length because it starts with a zero byte. In the UTF-8 case 0xC3
    // opens a two-byte sequence that 0x28 cannot continue. Messages count items from 1, so the 3
    // at index 1 is reported as item 2.
    const Case cases[] = {
        {"empty", "", ""},
        {"binary", std::string("\x00\x01\x02\xff\xfe", 5), ""},
        {"not UTF-8", "[{\"site\": \"\xc3\x28\"}]", ""},
        {"byte-order mark", "\xEF\xBB\xBF[]", ""},
        {"thousands deep", deep, ""},
        {"vault file", R"({"format": 2, "salt": "", "master_hash": "", "entries": ""})",
         std::string(MSG_IMPORT_UNSUPPORTED)},
        {"other object", R"({"entries": []})", std::string(MSG_IMPORT_UNSUPPORTED)},
        {"number", "42", std::string(MSG_IMPORT_UNSUPPORTED)},
        {"text", R"("x")", std::string(MSG_IMPORT_UNSUPPORTED)},
        {"null", "null", std::string(MSG_IMPORT_UNSUPPORTED)},
        {"element not an object", R"([{"site": "a"}, 3])",
         "インポートできません: 2 件目の項目がエントリの形式ではありません"},
        {"nested list element", R"([[{"site": "a"}]])",
         "インポートできません: 1 件目の項目がエントリの形式ではありません"},
        {"site not text", R"([{"site": 1}])",
         "インポートできません: 1 件目の項目の「site」が文字列ではありません"},
        {"user not text", R"([{"site": "a"}, {"user": {"x": 1}}])",
         "インポートできません: 2 件目の項目の「user」が文字列ではありません"},
        {"category not text", R"([{"category": ["web"]}])",
         "インポートできません: 1 件目の項目の「category」が文字列ではありません"},
    };
    for (const auto& c : cases) {
        const fs::path file = dir_ / "bad.json";
        test::write_file(file, c.bytes);
        const std::string msg = message_of([&] { parse_import_file(file, std::nullopt); });
        // message_of gives "(no error)" when nothing was thrown, so this check is needed besides
        // the one for empty text, or an accepted file would pass the cases that name no message.
        EXPECT_NE(msg, "(no error)") << c.name;
        EXPECT_FALSE(msg.empty()) << c.name;
        if (!c.message.empty()) {
            EXPECT_EQ(msg, c.message) << c.name;
        }
    }
}

TEST_F(ExportImportTest, AMissingFileNamesItself) {
    const fs::path file = dir_ / "gone.json";
    const std::string msg = message_of([&] { parse_import_file(file, std::nullopt); });
    EXPECT_NE(msg.find("gone.json"), std::string::npos) << msg;
}

// An export of a large vault (here 300 entries with notes of 64 KiB, about 19 MiB) comes back in
// whole, encrypted or plain.
TEST_F(ExportImportTest, ALargeExportImportsBack) {
    // The notes alone come to 300 * 65536 = 19660800 bytes, above the 16 MiB (16777216 bytes)
    // asserted below.
    Json entries = Json::array();
    for (int i = 0; i < 300; ++i) {
        entries.push_back(Json{{"category", "web"},
                               {"site", "site " + std::to_string(i)},
                               {"user", "user"},
                               {"password", "pw"},
                               {"note", std::string(64 * 1024, static_cast<char>('a' + i % 26))},
                               {"updated", "2024-01-01 10:00"}});
    }
    const EntryList list = entry_list_from_json(entries);
    const fs::path plain = dir_ / "plain.json";
    write_export_file(plain, plain_export_bytes(list));
    const fs::path encrypted = dir_ / "encrypted.json";
    write_export_file(encrypted, encrypted_export_bytes(list, "pw"));
    // Guards the test itself: if the sample shrank below this size, the checks that follow would
    // still pass but no longer say anything about large files.
    ASSERT_GT(fs::file_size(plain), 16u * 1024 * 1024);
    ASSERT_GT(fs::file_size(encrypted), 16u * 1024 * 1024);
    EXPECT_EQ(parse_import_file(plain, std::nullopt), entries);
    EXPECT_TRUE(is_encrypted_export_file(encrypted));
    EXPECT_EQ(parse_import_file(encrypted, pw("pw")), entries);
}

// Numbers in members the program does not know travel through both exports and back as written.
TEST_F(ExportImportTest, NumbersInUnknownMembersTravelAsWritten) {
    // Each number would change if it went through a double or a 64-bit integer: 1.50 would lose
    // its zero, 1e400 would overflow, and the 30-digit integer fits neither exactly.
    const std::string records =
        R"([{"site": "s", "user": "u", "big": 123456789012345678901234567890, )"
        R"("f": [1e15, 1234567890123456.7, 1.50, -0, 1e400], "o": {"n": 1E16}}])";
    const EntryList list =
        entry_list_from_json(json_text::parse(records, json_text::Numbers::keep_as_written));
    // Settles that the list holds the original spelling before any export, so a later mismatch
    // must come from the export or the import.
    ASSERT_EQ(compact_json(list), records);
    const std::string plain_bytes = plain_export_bytes(list);
    // The comma in "-0," keeps a rewritten "-0.0" from passing as a match.
    for (const char* written : {"123456789012345678901234567890", "1e15", "1234567890123456.7",
                                "1.50", "-0,", "1e400", "1E16"}) {
        EXPECT_NE(plain_bytes.find(written), std::string::npos) << written;
    }
    const fs::path plain = dir_ / "plain.json";
    write_export_file(plain, plain_bytes);
    const fs::path encrypted = dir_ / "encrypted.json";
    write_export_file(encrypted, encrypted_export_bytes(list, "pw"));
    // No number mode is passed here, so parse_import_file has to keep the spelling of its own
    // accord, for the decrypted text as well.
    EXPECT_EQ(compact_json(entry_list_from_json(parse_import_file(plain, std::nullopt))), records);
    EXPECT_TRUE(is_encrypted_export_file(encrypted));
    EXPECT_EQ(compact_json(entry_list_from_json(parse_import_file(encrypted, pw("pw")))), records);
}

TEST_F(ExportImportTest, AFileBeyondTheMemoryBoundIsRefusedBeforeItIsRead) {
    const fs::path file = dir_ / "huge.json";
    // resize_file needs an existing file. The padding it adds is zero bytes, so the content is no
    // valid JSON either; only the exact message below shows that the size was the reason.
    test::write_file(file, "[");
    fs::resize_file(file, MAX_IMPORT_FILE_BYTES + 1);  // sparse: costs no disk
    EXPECT_EQ(message_of([&] { parse_import_file(file, std::nullopt); }),
              "ファイルが大きすぎます（1 GB まで読み込めます）");
    EXPECT_FALSE(is_encrypted_export_file(file));
}

TEST_F(ExportImportTest, NullAndAbsentMembersAreAccepted) {
    // Null is allowed for the three members that must otherwise be text, and a note that is a
    // number passes because that member is not checked. Parsing returns the nulls as they are;
    // filling in a category is left to apply_import.
    const Json list = json_text::parse(R"([{}, {"site": null, "user": null, "category": null,)"
                                       R"( "note": 5}])");
    EXPECT_EQ(parse_import_text(json_text::dump_compact(list), std::nullopt), list);
}

// --- duplicates ---

TEST(DupKey, TrimsIncludingIdeographicSpaceAndLowerCases) {
    struct Case {
        Json e;
        DupKey expected;
    };
    // The second case needs Unicode lower-casing, since an ASCII one would leave all of it
    // unchanged. Null and absent members give an empty string, so entries without site and user
    // share one key. Spaces inside a name are kept.
    const Case cases[] = {
        {{{"site", "\u3000 Example.COM\t"}, {"user", " Taro "}}, {"example.com", "taro"}},
        {{{"site", "ÄÖ"}, {"user", "ǅ"}}, {"äö", "ǆ"}},
        {{{"site", nullptr}}, {"", ""}},
        {Json::object(), {"", ""}},
        {{{"site", "a b"}, {"user", ""}}, {"a b", ""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dup_key(c.e), c.expected) << c.e.dump();
}

TEST(FindDuplicates, PointsAtTheLastExistingEntryWithTheKey) {
    const Json existing = json_text::parse(
        R"([{"site": "a", "user": "u"}, {"site": "b", "user": "u"}, {"site": "A ", "user": "U"}])");
    const Json imported =
        json_text::parse(R"([{"site": "a", "user": "u", "n": 1}, {"site": "new", "user": "u"},)"
                         R"( {"site": "new", "user": "u"}, {"site": "\u3000B", "user": "u"},)"
                         R"( {"site": "a", "user": "U", "n": 2}])");
    // Each result pairs an imported entry with an index into the existing list, in import order.
    // Existing entries 0 and 2 both have the key a/u, and the later one is reported. The two "new"
    // entries match only each other, which does not count here, although apply_import does treat
    // the second as a duplicate.
    const auto found = find_duplicates(entry_list_from_json(existing), imported);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].first, imported[0]);
    EXPECT_EQ(found[0].second, 2u);
    EXPECT_EQ(found[1].first, imported[3]);
    EXPECT_EQ(found[1].second, 1u);
    EXPECT_EQ(found[2].first, imported[4]);
    EXPECT_EQ(found[2].second, 2u);
}

// --- applying an import ---

class ApplyImportTest : public ::testing::Test {
protected:
    // The keys are mail/taro and chat/hana. The tests below count on these two entries staying at
    // indexes 0 and 1.
    EntryList entries_ = entry_list_from_json(json_text::parse(
        R"([{"category": "web", "site": "Mail", "user": "taro", "password": "old"},)"
        R"( {"category": "sns", "site": "Chat", "user": "hana", "password": "x"}])"));
    Json categories_ = vault::default_categories_copy();
};

TEST_F(ApplyImportTest, CountsUnderEachPolicy) {
    const Json imported = json_text::parse(
        R"([{"category": "web", "site": " mail", "user": "TARO", "password": "new1"},)"
        R"( {"category": "web", "site": "Mail", "user": "taro", "password": "new2"},)"
        R"( {"category": "web", "site": "Fresh", "user": "u", "password": "f1"},)"
        R"( {"category": "web", "site": "fresh", "user": "u", "password": "f2"}])");
    // The counts are added, skipped and overwritten, in that order; together they make up the
    // number of imported entries.
    struct Case {
        const char* policy;
        ImportCounts counts;
        std::vector<std::string> passwords;  // of the resulting list
    };
    // With "skip", new1 and new2 match the old entry, f1 is added and f2 then matches f1: 1 added,
    // 3 skipped. With "overwrite" the same three matches replace instead, so the last record wins
    // and the entry keeps its place in the list. Text that names no policy is taken as "skip",
    // which loses nothing already stored.
    const Case cases[] = {
        {"skip", {1, 3, 0}, {"old", "x", "f1"}},
        {"overwrite", {1, 0, 3}, {"new2", "x", "f2"}},
        {"both", {4, 0, 0}, {"old", "x", "new1", "new2", "f1", "f2"}},
        {"unknown policy", {1, 3, 0}, {"old", "x", "f1"}},
    };
    for (const auto& c : cases) {
        // Every policy starts from fresh copies, since apply_import changes both lists in place.
        EntryList entries = entries_;
        Json categories = categories_;
        EXPECT_EQ(apply_import(entries, categories, imported, duplicate_choice_from_text(c.policy)),
                  c.counts)
            << c.policy;
        std::vector<std::string> passwords;
        for (const auto& e : entries)
            passwords.push_back(e.text("password"));
        EXPECT_EQ(passwords, c.passwords) << c.policy;
        // All records use "web", which is already there, so no policy may add a category.
        EXPECT_EQ(categories, categories_) << c.policy;
    }
}

TEST_F(ApplyImportTest, ImportingTheSameEntriesBackSkipsAll) {
    // Taken before the import, this serves both as the input and as the expected final state.
    const Json copy = to_json(entries_);
    EXPECT_EQ(apply_import(entries_, categories_, copy, DuplicateChoice::skip),
              (ImportCounts{0, 2, 0}));
    EXPECT_EQ(to_json(entries_), copy);
}

TEST_F(ApplyImportTest, SameNewEntryTwiceGivesOneAddedOneSkipped) {
    // Neither record is in the list at the start. The second is skipped because it matches the
    // first, so the keys must be kept up to date while entries are being added.
    const Json twice =
        json_text::parse(R"([{"site": "n", "user": "u"}, {"site": "N", "user": "u"}])");
    EXPECT_EQ(apply_import(entries_, categories_, twice, DuplicateChoice::skip),
              (ImportCounts{1, 1, 0}));
    EXPECT_EQ(apply_import(entries_, categories_, Json::array(), DuplicateChoice::skip),
              (ImportCounts{0, 0, 0}));
}

// A skipped duplicate still brings its category, as every imported entry does, and leaves the
// list as it was.
TEST_F(ApplyImportTest, ASkippedDuplicateStillBringsItsCategory) {
    const EntryList before = entries_;
    const Json imported = json_text::parse(
        R"([{"category": "c_0123456789", "site": "MAIL ", "user": "taro", "password": "new"}])");
    EXPECT_EQ(apply_import(entries_, categories_, imported, DuplicateChoice::skip),
              (ImportCounts{0, 1, 0}));
    EXPECT_EQ(entries_, before);
    // New categories go at the end of the list.
    EXPECT_EQ(categories_.back()["key"], "c_0123456789");
}

TEST_F(ApplyImportTest, CategoriesComeFromTheEntries) {
    // Leaves 8 of the default categories, so the first one the import creates is at index 8.
    categories_.erase(categories_.begin() + 4);  // the user had deleted "work"
    const Json imported =
        json_text::parse(R"([{"site": "a", "user": "1", "updated": "2020-01-01 00:00"},)"
                         R"( {"category": "c_0123456789", "site": "b", "user": "2"},)"
                         R"( {"category": "work", "site": "c", "user": "3"},)"
                         R"( {"category": null, "site": "d", "user": "4"},)"
                         R"( {"category": "", "site": "e", "user": "5"},)"
                         R"( {"category": "c_0123456789", "site": "f", "user": "6"},)"
                         R"( {"category": "all", "site": "g", "user": "7"}])");
    const Json original = imported;
    // The seven entries follow the two of the fixture, so imported entry i ends up at index i + 2.
    EXPECT_EQ(apply_import(entries_, categories_, imported, DuplicateChoice::skip),
              (ImportCounts{7, 0, 0}));
    EXPECT_EQ(imported, original);  // the caller's list is not touched
    ASSERT_EQ(entries_.size(), 9u);
    // A missing category is added as the last member, even after the updated time, which itself
    // stays as imported.
    EXPECT_EQ(json_text::dump_compact(entries_[2].to_json()),
              R"({"site": "a", "user": "1", "updated": "2020-01-01 00:00", "category": "other"})");
    EXPECT_EQ(entries_[3].value("category"), "c_0123456789");
    EXPECT_EQ(entries_[4].value("category"), "work");
    // Null and empty text, checked here and on the next line, are replaced by the fallback just as
    // an absent category is.
    EXPECT_EQ(entries_[5].value("category"), "other");
    EXPECT_EQ(entries_[6].value("category"), "other");
    // "all" is the sidebar's row of every entry, never a category: taken as no category.
    EXPECT_EQ(entries_[8].value("category"), "other");
    // 8 + 2: the second use of "c_0123456789" adds nothing, and "all" creates no category.
    ASSERT_EQ(categories_.size(), 10u);
    // An export holds entries but no category list, so an unknown key serves as its own label and
    // gets a fixed icon and colour.
    EXPECT_EQ(categories_[8], (Json{{"key", "c_0123456789"},
                                    {"label", "c_0123456789"},
                                    {"icon", "📋"},
                                    {"color", "#607d8b"}}));
    // A deleted default category is recreated like any unknown key, after the one that appeared
    // earlier in the import.
    EXPECT_EQ(categories_[9]["key"], "work");
    EXPECT_EQ(categories_[9]["label"], "work");
}

TEST_F(ApplyImportTest, AnInvalidListChangesNothing) {
    const EntryList before_entries = entries_;
    const Json before_categories = categories_;
    // The first record is valid and names a new category, so applying records one by one would
    // leave both an entry and a category behind. The whole list has to be checked before the first
    // change.
    const Json bad =
        json_text::parse(R"([{"category": "c_0000000000", "site": "ok"}, {"site": 1}])");
    EXPECT_THROW(apply_import(entries_, categories_, bad, DuplicateChoice::keep_both), ImportError);
    // An object is refused outright, even an empty one; an empty list is a valid import that
    // counts nothing.
    EXPECT_THROW(apply_import(entries_, categories_, Json::object(), DuplicateChoice::keep_both),
                 ImportError);
    EXPECT_EQ(entries_, before_entries);
    EXPECT_EQ(categories_, before_categories);
}

// An overwrite with the members each record carries: those change (a member new to the entry
// goes just before `updated`), a carried member the record lacks and every other member stay,
// `updated` comes along with a change, and a second record for the same entry builds on what the
// first left.
TEST_F(ApplyImportTest, AnOverwriteOfCarriedMembersKeepsTheRestOfTheEntry) {
    // Each entry tests something different: Mail has a totp member the records lack, Bare has
    // neither a category nor an updated time, and Same has an extra member x.
    EntryList entries = entry_list_from_json(json_text::parse(
        R"([{"category": "sns", "site": "Mail", "user": "taro", "password": "old",)"
        R"(  "totp": "otpauth://totp/x?secret=JBSWY3DPEHPK3PXP", "updated": "2020-01-01 00:00"},)"
        R"( {"site": "Bare", "user": "u", "password": "p"},)"
        R"( {"category": "web", "site": "Same", "user": "s", "password": "p", "x": [1],)"
        R"(  "updated": "2020-01-01 00:00"}])"));
    const EntryList before = entries;
    // The first two records both match Mail. Members such as their category "web" are present but
    // not carried, so they must not reach the entry.
    const Json imported = json_text::parse(
        R"([{"category": "web", "site": "mail", "user": "taro", "password": "new", "note": "n1",)"
        R"(  "updated": "2030-01-01 00:00"},)"
        R"( {"category": "web", "site": "Mail", "user": "TARO", "password": "new", "note": "n2",)"
        R"(  "updated": "2031-01-01 00:00"},)"
        R"( {"site": "Bare", "user": "u", "password": "p2", "updated": "2032-01-01 00:00"},)"
        R"( {"category": "other", "site": "same", "user": "s", "password": "p",)"
        R"(  "updated": "2033-01-01 00:00"}])");
    // Runs parallel to the imported records: carried[i] lists the members that record i may
    // change.
    const std::vector<CarriedMembers> carried{
        {"site", "password", "note", "totp"}, {"user", "note"}, {"password"}, {"user", "password"}};

    // One list for each imported entry, or none.
    EXPECT_THROW(apply_import(entries, categories_, imported, DuplicateChoice::overwrite,
                              Json::array(), {carried[0]}),
                 std::invalid_argument);
    // One list for four records is refused before any entry is touched, so the same list can be
    // used for the real call below.
    EXPECT_EQ(entries, before);

    // The last record changes nothing and still counts as overwritten: the count is of matched
    // records, not of changed entries.
    EXPECT_EQ(apply_import(entries, categories_, imported, DuplicateChoice::overwrite,
                           Json::array(), carried),
              (ImportCounts{0, 0, 4}));
    ASSERT_EQ(entries.size(), 3u);
    // The first record sets the site, the password and a note of n1, placed before the updated
    // time. The second then changes only the user and the note, so the site stays "mail" although
    // that record spells it "Mail". The category stays "sns", and the totp stays because the
    // record that carries it has no such member.
    EXPECT_EQ(json_text::dump_compact(entries[0].to_json()),
              R"({"category": "sns", "site": "mail", "user": "TARO", "password": "new", )"
              R"("totp": "otpauth://totp/x?secret=JBSWY3DPEHPK3PXP", "note": "n2", )"
              R"("updated": "2031-01-01 00:00"})");
    // Having no updated time before, the entry gains one at the end. It still has no category: the
    // fallback is not filled in when only the password is carried.
    EXPECT_EQ(json_text::dump_compact(entries[1].to_json()),
              R"({"site": "Bare", "user": "u", "password": "p2", "updated": "2032-01-01 00:00"})");
    EXPECT_EQ(entries[2], before[2]);  // nothing it carries changed: not even `updated`
}

}  // namespace
}  // namespace kiv::export_import

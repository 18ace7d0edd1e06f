/*
 * Checks the CSV export at two levels: the exact bytes for a few entries, and the fields that
 * read_csv gets back from them. Entries are built either from JSON or by setting their texts
 * directly, then passed to csv_export_bytes, which returns the bytes and the number of entries
 * left out. Record 0 of a table read back is the header, so the entry at index i is found in
 * record i + 1. The columns are name, url, username, password and note, in that order.
 */
#include "vault/import_formats/csv_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vault/import_formats/csv_reader.h"
#include "vault/model/json_text.h"

namespace kiv::import_formats {
namespace {

// Takes the same JSON form as a stored list, for cases where category or missing members matter.
EntryList entries_of(std::string_view json) {
    return entry_list_from_json(json_text::parse(json));
}

// Sets the texts directly instead of writing them into JSON, so a NUL, a quote or a lone carriage
// return needs no escaping on the way in.
Entry login(std::string_view site, std::string_view user, std::string_view password,
            std::string_view note) {
    Entry e = Entry::from_json(json_text::parse(R"({"category": "web"})"));
    e.set_text("site", site);
    e.set_text("user", user);
    e.set_text("password", password);
    e.set_text("note", note);
    return e;
}

// Rows end in CR LF, but a line feed inside a note is kept as it is. The third entry has neither
// category nor user and is still written, with an empty user cell. Its password is quoted for its
// outer spaces.
TEST(CsvWriter, WritesTheBrowserLayoutWithCrLf) {
    const CsvExport out = csv_export_bytes(entries_of(
        R"([{"category": "web", "site": "https://example.com/login", "user": "taro",)"
        R"(  "password": "pw1", "note": "", "updated": "2024-01-02 03:04"},)"
        R"( {"category": "work", "site": "社内ポータル", "user": "花子", "password": "a,b",)"
        R"(  "note": "一行目\n二行目"},)"
        R"( {"site": "example.org", "password": " xy ", "note": "q\"q"}])"));
    EXPECT_EQ(out.bytes,
              "name,url,username,password,note\r\n"
              "https://example.com/login,https://example.com/login,taro,pw1,\r\n"
              "社内ポータル,,花子,\"a,b\",\"一行目\n二行目\"\r\n"
              "example.org,,,\" xy \",\"q\"\"q\"\r\n");
    EXPECT_EQ(out.left_out, 0u);
}

// The site always goes into the name column; it is repeated as url only if it opens with a scheme
// that starts with a letter, holds no space and has something after "://".
TEST(CsvWriter, UrlColumnTakesOnlySitesWithAScheme) {
    struct Case {
        std::string site;
        bool url;
    };
    const Case cases[] = {
        {"https://example.com", true},
        {"HTTP://EXAMPLE.COM/a?b=c", true},
        {"android://abc@com.example", true},
        {"ftp://files.example.jp", true},
        {"example.com", false},
        {"www.example.com/login", false},
        {"://example.com", false},
        {"https://", false},
        {"1http://example.com", false},
        {"my site://x", false},
        {"メモ https://example.com", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.site);
        EntryList list;
        list.push_back(login(c.site, "u", "p", ""));
        const CsvTable table = read_csv(csv_export_bytes(list).bytes);
        // Two records are the header and the login: an entry with an empty site must still get its
        // row.
        ASSERT_EQ(table.records.size(), 2u);
        EXPECT_EQ(table.records[1].fields[1], c.url ? c.site : "");
    }
}

// Three of the four entries are left out, the card without a site among them, and the one login
// keeps its row.
TEST(CsvWriter, CardsAndBankAccountsAreLeftOutAndCounted) {
    const CsvExport out = csv_export_bytes(entries_of(
        R"([{"category": "card", "card_number": "4111111111111111", "site": "VISA ••••1111"},)"
        R"( {"category": "web", "site": "keep", "password": "p"},)"
        R"( {"category": "bank", "account_number": "1234567", "site": "みずほ"},)"
        R"( {"category": "card", "card_number": "5500000000000004"}])"));
    EXPECT_EQ(out.left_out, 3u);
    EXPECT_EQ(out.bytes, "name,url,username,password,note\r\nkeep,,,p,\r\n");
}

// What is written is read back to the same fields, whatever the text holds.
TEST(CsvWriter, ReadBackGivesTheSameFields) {
    // The NUL text is given its length of 8, since a plain literal would end at the NUL.
    const std::vector<std::string> texts = {
        "",           "plain",       "a,b",           "\"",
        "\"quoted\"", "say \"hi\"",  "line\r\nbreak", "lf\nonly",
        "lone\rcr",   "\r\n",        " leading",      "trailing ",
        "\ttab\t",    "   ",         "パスワード🔐,😀", std::string("nul\0byte", 8),
        "=SUM(A1)",   "back\\slash",
    };
    EntryList list;
    // Every text goes through the site, user, password and note columns, paired with its
    // neighbour; the modulo pairs the last with the first. The 18 texts make 36 logins, half of
    // them with an address that also fills the url column.
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::string& t = texts[i];
        const std::string& other = texts[(i + 1) % texts.size()];
        list.push_back(login("https://example.com/" + t, t, t, other));
        list.push_back(login(t, other, other, t));
    }
    const CsvExport out = csv_export_bytes(list);
    const CsvTable table = read_csv(out.bytes);
    EXPECT_TRUE(table.problems.empty());
    ASSERT_EQ(table.records.size(), list.size() + 1);
    EXPECT_EQ(table.records[0].fields,
              (std::vector<std::string>{"name", "url", "username", "password", "note"}));
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Entry& e = list[i];
        const std::vector<std::string>& f = table.records[i + 1].fields;
        SCOPED_TRACE(i);
        ASSERT_EQ(f.size(), 5u);
        EXPECT_EQ(f[0], e.text("site"));
        EXPECT_EQ(f[2], e.text("user"));
        EXPECT_EQ(f[3], e.text("password"));
        EXPECT_EQ(f[4], e.text("note"));
    }
}

}  // namespace
}  // namespace kiv::import_formats

// The program's CSV export read back by its own importer gives the logins it wrote.

#include <gtest/gtest.h>

#include <string>

#include "vault/import_formats/csv_writer.h"
#include "vault/import_formats/foreign_import.h"
#include "vault/import_formats/import_test_helpers.h"
#include "vault/model/json_text.h"

namespace kiv::import_formats {
namespace {

// Follows four entries through csv_export_bytes, read_foreign_text and map_foreign. The three
// logins hold what a CSV can break: a comma, double quotes, a line feed, outer spaces and an
// emoji.
TEST(CsvRoundTrip, ExportedLoginsComeBackAsTheyWere) {
    const EntryList entries = entry_list_from_json(json_text::parse(
        R"([{"category": "web", "site": "https://example.com/login", "user": "taro",)"
        R"(  "password": "pw1", "note": ""},)"
        R"( {"category": "work", "site": "社内ポータル", "user": "花子", "password": "a,b \"c\" 😀",)"
        R"(  "note": "一行目\n二行目"},)"
        R"( {"category": "web", "site": "example.org", "user": "", "password": " xy ",)"
        R"(  "note": "q\"q"},)"
        R"( {"category": "card", "card_number": "4111111111111111", "site": "VISA",)"
        R"(  "user": "TARO", "password": ""}])"));
    // The card has no row in this layout, so it is counted in left_out and is missing from the
    // bytes.
    const CsvExport exported = csv_export_bytes(entries);
    EXPECT_EQ(exported.left_out, 1u);

    const auto file = read_foreign_text(exported.bytes);
    ASSERT_TRUE(file);
    // No column assignment is passed, so the cells are placed by the recognised header alone.
    const ForeignImport imported = map_foreign(*file, {}, test::import_time());
    EXPECT_TRUE(imported.skipped.empty());
    ASSERT_EQ(imported.records.size(), 3u);
    // Matching by index holds because the card stands last in the list; placed earlier, it would
    // shift the records after it.
    for (std::size_t i = 0; i < imported.records.size(); ++i) {
        const Json original = entries[i].to_json();
        const Json& back = imported.records[i];
        SCOPED_TRACE(original["site"].get<std::string>());
        for (const char* member : {"site", "user", "password", "note"})
            EXPECT_EQ(back[member], original[member]) << member;
    }
}

}  // namespace
}  // namespace kiv::import_formats

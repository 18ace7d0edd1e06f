/*
 * Covers CSV files whose first row may be a login rather than column names. looks_like_data_row
 * judges the cells, and read_foreign_text sets first_row_may_be_data from a generic file while
 * still treating the row as a header. If the row is to count as data, read_first_row_as_data
 * changes the file in place; guess_columns_from_rows then finds the columns from the cells, and
 * map_foreign imports the rows. first_row_shown gives the cells to display, with passwords masked.
 */
#include "vault/import_formats/header_row.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vault/import_formats/import_test_helpers.h"

namespace kiv::import_formats {
namespace {

using Cells = std::vector<std::string>;

// Addresses, numbers and dates mark a row as data, while text that could just as well be a name
// does not.
TEST(HeaderRow, AFirstRowLooksLikeALoginByWhatItsCellsHold) {
    // The signs differ in weight. An address counts even beside "site" and "user", but something
    // that looks like a password does not once a known column name such as "url" stands in the
    // row.
    const struct {
        const char* what;
        Cells row;
        bool data;
    } cases[] = {
        {"a browser's header", {"name", "url", "username", "password"}, false},
        {"names of no list", {"Alpha", "Beta", "Gamma", "Delta"}, false},
        {"Japanese names", {"サイト名", "ID", "パスワード", "メモ"}, false},
        {"full-width names", {"ＵＲＬ", "ＩＤ", "ﾊﾟｽﾜｰﾄﾞ"}, false},
        {"names with a dash or an underscore", {"e-mail", "login_uri", "user-id"}, false},
        {"numbered names", {"field1", "field2", "Column 3"}, false},
        {"a password of letters, digits and signs", {"Intranet", "kenji", "Pw-Secret-9"}, true},
        {"a web address", {"Google", "https://accounts.google.com/", "taro", "hunter2"}, true},
        {"an address beside column names", {"site", "http://example.com", "user", "pass"}, true},
        {"an address without a scheme", {"www.example.com", "taro", "x"}, true},
        {"an e-mail address", {"example", "taro@example.jp", "secret"}, true},
        {"a number", {"42", "taro", "secret"}, true},
        {"a date", {"shop", "2024-01-15 10:30", "x"}, true},
        {"a password beside a column name", {"url", "Pw-Secret-9"}, false},
        {"Japanese text only", {"社内ポータル", "山田", "秘密"}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(looks_like_data_row(c.row), c.data) << c.what;
}

// Each row has four cells. The passwords are in the third column, one of them a weak word, and the
// last row has no address, so the columns must be found from several rows together.
const std::string HEADERLESS =
    "Intranet,kenji,hunter2,https://intra.example/\r\n"
    "Mail,hanako@example.jp,Pw-Secret-8,https://mail.example/\r\n"
    "Shop,sora,Tr0ub4dor&3,\r\n";

// The flag concerns the first row alone: in the second case the password-like cell is in row two,
// and in the third the header belongs to a known source.
TEST(HeaderRow, AFirstRowThatLooksLikeALoginIsOnlyThatInACsvOfNoKnownSource) {
    const struct {
        std::string text;
        bool asked;
    } cases[] = {
        {HEADERLESS, true},
        {"Alpha,Beta\r\nIntranet,Pw-Secret-9\r\n", false},
        {"name,url,username,password\r\nx,https://x.example/,u,Pw-1!\r\n", false},
    };
    for (const auto& c : cases) {
        const auto file = read_foreign_text(c.text);
        ASSERT_TRUE(file);
        EXPECT_EQ(file->first_row_may_be_data, c.asked) << c.text;
        // Reading the file never decides the matter; even a suspected row remains the header until
        // read_first_row_as_data is called.
        EXPECT_TRUE(file->has_header_row);
    }
}

TEST(HeaderRow, AFirstRowReadAsALoginIsTakenInWithColumnsGuessedFromTheRows) {
    // Not const, because the next call changes the file itself.
    auto file = read_foreign_text(HEADERLESS);
    ASSERT_TRUE(file);
    read_first_row_as_data(*file);
    EXPECT_FALSE(file->has_header_row);
    EXPECT_EQ(file->source, Source::generic_csv);
    // With the first row now data, the columns get numbered names counted from 1, while
    // assignments still count from 0.
    EXPECT_EQ(file->header, (Cells{"列1", "列2", "列3", "列4"}));
    const ColumnAssignment columns = guess_columns_from_rows(*file);
    // The addresses in column 3 win site over the plain names in column 0, which is left
    // unassigned.
    EXPECT_EQ(columns, (ColumnAssignment{.site = 3, .user = 1, .password = 2, .note = {}}));
    const ForeignImport imported = map_foreign(*file, columns, test::import_time());
    // Three records, not two: the row first taken for a header is imported as well.
    ASSERT_EQ(imported.records.size(), 3u);
    EXPECT_TRUE(imported.skipped.empty());
    EXPECT_EQ(imported.records[0]["site"], "https://intra.example/");
    EXPECT_EQ(imported.records[0]["user"], "kenji");
    EXPECT_EQ(imported.records[0]["password"], "hunter2");
    EXPECT_EQ(imported.records[2]["password"], "Tr0ub4dor&3");
}

// Without an address the first column becomes site and the second user. The fourth column is not
// guessed to be a note.
TEST(HeaderRow, ColumnsOfRowsWithoutAddressesGoByPlace) {
    auto file = read_foreign_text("Intranet,kenji,Pw-Secret-9,room 3\r\nMail,aki,Pw-Secret-8,\r\n");
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->first_row_may_be_data);
    read_first_row_as_data(*file);
    EXPECT_EQ(guess_columns_from_rows(*file),
              (ColumnAssignment{.site = 0, .user = 1, .password = 2, .note = {}}));
}

// The question shows the first cells; those of a column that holds passwords are masked, so a
// weak password in the first row is hidden as well as a strong one.
TEST(HeaderRow, TheFirstRowIsShownWithThePasswordsMasked) {
    // Three of the four cells are asked for. "hunter2" is masked because of its column, although
    // the word alone does not look like a password.
    const auto file = read_foreign_text(HEADERLESS);
    ASSERT_TRUE(file);
    EXPECT_EQ(first_row_shown(*file, 3), (Cells{"Intranet", "kenji", std::string(MASKED_CELL)}));
    const auto strong = read_foreign_text("Intranet,Pw-Secret-9\r\nx,y\r\n");
    ASSERT_TRUE(strong);
    // A limit of 8 on a row of two cells gives those two, without padding.
    EXPECT_EQ(first_row_shown(*strong, 8), (Cells{"Intranet", std::string(MASKED_CELL)}));
}

}  // namespace
}  // namespace kiv::import_formats

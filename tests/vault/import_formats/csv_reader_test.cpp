/*
 * Feeds literal and generated texts to read_csv and compares the records, the line each one starts
 * on and the problems reported. Lines count from 1, and breaks inside quotes or on blank lines
 * count too, so a number points into the text as written. Input that cannot be read raises no
 * exception here: it is listed in the table's problems, while the records read before it stay. The
 * choice of separator is tested apart, through separator_of, and read_csv is then given a
 * separator as its second argument.
 */
#include "vault/import_formats/csv_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vault/import_formats/csv_separator.h"

namespace kiv::import_formats {
namespace {

using Fields = std::vector<std::string>;

// One text with all that reading it must yield. An empty problem_lines means that nothing may be
// reported.
struct ReadCase {
    const char* what;
    std::string text;
    std::vector<std::pair<std::size_t, Fields>> records;  // line and fields
    std::vector<std::size_t> problem_lines;
};

TEST(CsvReader, ReadsRecordsAsTheyWereWritten) {
    const ReadCase cases[] = {
        {"plain, LF", "a,b,c\n1,2,3\n", {{1, {"a", "b", "c"}}, {2, {"1", "2", "3"}}}, {}},
        {"CR LF", "a,b\r\n1,2\r\n", {{1, {"a", "b"}}, {2, {"1", "2"}}}, {}},
        {"lone CR", "a,b\r1,2\r3,4", {{1, {"a", "b"}}, {2, {"1", "2"}}, {3, {"3", "4"}}}, {}},
        {"no line break at the end", "a,b\n1,2", {{1, {"a", "b"}}, {2, {"1", "2"}}}, {}},
        {"empty fields", ",,\n,x,\n", {{1, {"", "", ""}}, {2, {"", "x", ""}}}, {}},
        {"comma at the very end", "a,", {{1, {"a", ""}}}, {}},
        {"quoted comma and quote",
         "\"a,b\",\"say \"\"hi\"\"\",\"\"\n",
         {{1, {"a,b", "say \"hi\"", ""}}},
         {}},
        {"line breaks inside quotes keep their bytes and count as lines",
         "n,note\nx,\"one\r\ntwo\nthree\rfour\"\ny,z\n",
         {{1, {"n", "note"}}, {2, {"x", "one\r\ntwo\nthree\rfour"}}, {6, {"y", "z"}}},
         {}},
        {"blank lines skipped, lines still counted",
         "\n\r\na\n  \n\t\r\nb\n\n",
         {{3, {"a"}}, {6, {"b"}}},
         {}},
        {"a quoted empty line is a record", "\"\"\n", {{1, {""}}}, {}},
        {"blanks around fields are kept", " a , b \n", {{1, {" a ", " b "}}}, {}},
        {"quote inside an unquoted field is kept", "ab\"c,d\"\"\n", {{1, {"ab\"c", "d\"\""}}}, {}},
        {"text after a closing quote is added", "\"ab\"cd,\"x\" \n", {{1, {"abcd", "x "}}}, {}},
        {"quote after blanks opens nothing", " \"a,b\"\n", {{1, {" \"a", "b\""}}}, {}},
        {"Japanese text and emoji",
         "サービス名,メモ\n社内ポータル,\"改行\nあり🔐\"\n",
         {{1, {"サービス名", "メモ"}}, {2, {"社内ポータル", "改行\nあり🔐"}}},
         {}},
        {"quote open at the end: the record and every line it took are reported",
         "a,b\n1,2\nx,\"never\nclosed\n\nlost,row\n",
         {{1, {"a", "b"}}, {2, {"1", "2"}}},
         {3, 4, 6}},
        {"open quote in the first field of the last line", "a\n\"", {{1, {"a"}}}, {2}},
        {"NUL bytes are ordinary",
         std::string("a\0b,c\n", 6),
         {{1, {std::string("a\0b", 3), "c"}}},
         {}},
        {"empty text", "", {}, {}},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.what);
        const CsvTable table = read_csv(c.text);
        // Must stop the test on a mismatch, since the loop below indexes the table by the expected
        // count.
        ASSERT_EQ(table.records.size(), c.records.size());
        for (std::size_t i = 0; i < c.records.size(); ++i) {
            EXPECT_EQ(table.records[i].line, c.records[i].first) << i;
            EXPECT_EQ(table.records[i].fields, c.records[i].second) << i;
        }
        std::vector<std::size_t> lines;
        for (const RowProblem& p : table.problems) {
            lines.push_back(p.line);
            EXPECT_FALSE(p.reason.empty());
        }
        // Comparing whole lists checks the number and order of the problems as well as their
        // lines.
        EXPECT_EQ(lines, c.problem_lines);
    }
}

// A quote left open takes every line after it into its field: the record is reported where it
// began, and each line it took is listed on its own with the line the quote was opened on.
TEST(CsvReader, AQuoteLeftOpenListsEveryLineItTook) {
    const CsvTable table = read_csv(
        "name,url\r\nok,https://ok.example\r\nbad,\"https://bad.example\r\nlost,https://"
        "lost.example");
    ASSERT_EQ(table.records.size(), 2u);
    ASSERT_EQ(table.problems.size(), 2u);
    EXPECT_EQ(table.problems[0].line, 3u);
    EXPECT_EQ(table.problems[0].reason,
              "引用符（\"）で始まる項目が閉じられないままファイルが終わっています");
    EXPECT_EQ(table.problems[1].line, 4u);
    EXPECT_EQ(table.problems[1].reason,
              "3 行目で開いたままの引用符（\"）の中に含まれてしまうため、読み込めません");
}

// Starts with one field and adds n - 1 more, so n must be at least 1 for the count to be right.
std::string row_of_fields(std::size_t n) {
    std::string row = "f";
    for (std::size_t i = 1; i < n; ++i)
        row += ",f";
    return row;
}

TEST(CsvReader, RecordWithTooManyFieldsIsLeftOutAndReadingGoesOn) {
    const std::string text = "a,b\n" + row_of_fields(MAX_CSV_FIELDS) + "\n" +
                             row_of_fields(MAX_CSV_FIELDS + 1) + "\n\"x\ny\",z\n";
    const CsvTable table = read_csv(text);
    ASSERT_EQ(table.records.size(), 3u);
    EXPECT_EQ(table.records[1].fields.size(), MAX_CSV_FIELDS);
    EXPECT_EQ(table.records[2].line, 4u);
    EXPECT_EQ(table.records[2].fields, (Fields{"x\ny", "z"}));
    ASSERT_EQ(table.problems.size(), 1u);
    EXPECT_EQ(table.problems[0].line, 3u);
    EXPECT_NE(table.problems[0].reason.find(std::to_string(MAX_CSV_FIELDS)), std::string::npos);
}

// Texts of a few megabytes in the shapes that make a careless reader quadratic or make it keep
// millions of fields: they are read through, each with the one result it has.
TEST(CsvReader, HostileShapesAreReadThrough) {
    // 4,194,304, an even number, which the halving of the doubled quotes below relies on.
    constexpr std::size_t n = 4 << 20;
    {
        const CsvTable table = read_csv(std::string(n, ','));  // one record, too many fields
        EXPECT_TRUE(table.records.empty());
        ASSERT_EQ(table.problems.size(), 1u);
    }
    {
        // Between the opening and closing quote stand n quotes, and each pair yields one, so the
        // field holds n / 2 of them.
        const CsvTable table = read_csv("\"" + std::string(n, '"') + "\"");  // doubled quotes
        ASSERT_EQ(table.records.size(), 1u);
        EXPECT_EQ(table.records[0].fields[0], std::string(n / 2, '"'));
    }
    {
        // The open quote takes millions of lines, yet only its own is reported, because the others
        // are blank.
        const CsvTable table = read_csv("\"" + std::string(n, '\n'));  // never closed
        EXPECT_TRUE(table.records.empty());
        ASSERT_EQ(table.problems.size(), 1u);
        EXPECT_EQ(table.problems[0].line, 1u);
    }
    {
        // Each lone CR ends a blank line, so "x" stands on line n + 1.
        const CsvTable table = read_csv(std::string(n, '\r') + "x");  // blank lines
        ASSERT_EQ(table.records.size(), 1u);
        EXPECT_EQ(table.records[0].line, n + 1);
    }
    {
        // A row is 10 bytes, so the size divided by 10 is the number of records. With CR LF
        // counted as one break, the last record's line equals that number.
        std::string rows;
        for (std::size_t i = 0; rows.size() < n; ++i)
            rows += "\"a\"\"b\",c\r\n";
        const CsvTable table = read_csv(rows);
        EXPECT_EQ(table.records.size(), rows.size() / 10);
        EXPECT_EQ(table.records.back().line, table.records.size());
    }
}

TEST(CsvReader, MovedTableKeepsItsRecords) {
    CsvTable a = read_csv("x,y\n");
    CsvTable b = read_csv("1\n2\n");
    // The target already holds two records, which the assignment must replace rather than add to.
    b = std::move(a);
    ASSERT_EQ(b.records.size(), 1u);
    EXPECT_EQ(b.records[0].fields, (Fields{"x", "y"}));
    CsvTable c(std::move(b));
    EXPECT_EQ(c.records[0].fields, (Fields{"x", "y"}));
}

TEST(CsvReader, TheSeparatorIsTheOneTheFirstLineHoldsMostOfOutsideQuotes) {
    // Only the first line decides: in the first case its two commas win over three semicolons on
    // the next. In the quoted line break case the two commas inside the quotes are ignored and the
    // two tabs after them count. Ties go to comma, then tab, then semicolon, and comma is also the
    // answer when no separator is found.
    const struct {
        const char* what;
        std::string text;
        char separator;
    } cases[] = {
        {"commas", "a,b,c\n1;2;3;4\n", ','},
        {"tabs", "a\tb\tc\r\n1,2,3,4\r\n", '\t'},
        {"semicolons", "a;b;c\n", ';'},
        {"commas inside quotes do not count", "\"a,b,c\";d;e\n", ';'},
        {"a quoted line break stays in the first line", "\"x\ny,z,w\"\ta\tb\n", '\t'},
        {"doubled quotes inside quotes", "\"say \"\"a;b\"\"\",c,d\n", ','},
        {"a tie goes to the comma", "a,b;c\n", ','},
        {"tab before semicolon on a tie", "a\tb;c\n", '\t'},
        {"none at all", "name\n", ','},
        {"empty text", "", ','},
    };
    for (const auto& c : cases)
        EXPECT_EQ(separator_of(c.text), c.separator) << c.what;
}

TEST(CsvReader, FieldsAreSplitAtTheSeparatorGiven) {
    // With another separator the comma is ordinary text, while the quote rules stay: a quoted tab
    // does not split, and a doubled quote gives one.
    const CsvTable tabs = read_csv("a\tb,c\r\n\"x\ty\"\t\"z\"\"\"\r\n", '\t');
    ASSERT_EQ(tabs.records.size(), 2u);
    EXPECT_EQ(tabs.records[0].fields, (Fields{"a", "b,c"}));
    EXPECT_EQ(tabs.records[1].fields, (Fields{"x\ty", "z\""}));
    const CsvTable semicolons = read_csv("a;b,c;\n", ';');
    ASSERT_EQ(semicolons.records.size(), 1u);
    // The separator at the end of the line opens one more field, which is empty.
    EXPECT_EQ(semicolons.records[0].fields, (Fields{"a", "b,c", ""}));
}

}  // namespace
}  // namespace kiv::import_formats

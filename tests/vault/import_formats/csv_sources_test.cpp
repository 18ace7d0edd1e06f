// Each CSV source from a small hand-written file: recognised by its header, mapped into records
// by the rules every source shares.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "import_test_helpers.h"
#include "vault/import_formats/foreign_import.h"
#include "vault/transfer/export_import.h"

namespace kiv::import_formats {
namespace {

// Builds a record in the member order the mapper writes: site, user, password, note, totp,
// updated. An empty totp leaves the member out altogether, while the other texts stay as empty
// strings. The default stamp is the import time, which is expected wherever a row gives no usable
// time of its own.
Json expected_login(std::string site, std::string user, std::string password, std::string note,
                    std::string updated = test::IMPORT_STAMP, std::string totp = {}) {
    Json r = Json::object();
    r["site"] = std::move(site);
    r["user"] = std::move(user);
    r["password"] = std::move(password);
    r["note"] = std::move(note);
    if (!totp.empty()) r["totp"] = std::move(totp);
    r["updated"] = std::move(updated);
    return r;
}

// One file and what must come of it. folders runs parallel to records, with an empty string for a
// login without a folder, and rows that were skipped have no place in either list. skipped_lines
// holds line numbers in the file, counted from 1 with the header line included.
struct SourceCase {
    const char* name;
    std::string text;
    Source source;
    Json records;
    std::vector<std::string> folders;
    std::vector<std::size_t> skipped_lines;
};

// googletest finds this by argument-dependent lookup and prints the case's name in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const SourceCase& c, std::ostream* os) {
    *os << c.name;
}

// Holds Japan's time zone for as long as a test runs, since the expected stamps are local times
// there.
class CsvSources : public ::testing::TestWithParam<SourceCase> {
protected:
    // Set before the test body starts and put back when the fixture is destroyed. Under another
    // zone the import time, 03:34 UTC, would not read as 12:34.
    test::JapanTimeZone zone_;
};

// Takes a case through the whole import: the text is read and its source recognised, then the rows
// are mapped and compared with the expected records, folders and skipped lines.
TEST_P(CsvSources, RecognisedAndMapped) {
    const SourceCase& c = GetParam();
    const auto file = read_foreign_text(c.text);
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(file->source, c.source);
    // The guess is passed for known sources too, so a single body serves the whole table; the
    // generic cases depend on it to find their columns.
    const ForeignImport imported =
        map_foreign(*file, guess_columns(file->header), test::import_time());
    EXPECT_EQ(imported.source, c.source);
    EXPECT_EQ(imported.records, c.records) << imported.records.dump(1);
    EXPECT_EQ(imported.folders, c.folders);
    // Line numbers are compared exactly, but a reason need only be there, so its wording can
    // change without touching the table.
    std::vector<std::size_t> lines;
    for (const auto& problem : imported.skipped) {
        lines.push_back(problem.line);
        EXPECT_FALSE(problem.reason.empty());
    }
    EXPECT_EQ(lines, c.skipped_lines);
}

const SourceCase kSourceCases[] = {
    {"chrome",
     "\xEF\xBB\xBFname,url,username,password,note\r\n"
     "example.com,https://www.example.com/login,taro,\"pa,ss \"\"q\"\" \",\r\n"
     "社内ポータル,https://portal.corp.example/,山田,,\"1行目\r\n2行目\"\r\n"
     ",https://empty.example/,,,\r\n"
     ",,,,\r\n",
     Source::chrome,
     Json::array({expected_login("https://www.example.com/login", "taro", "pa,ss \"q\" ", ""),
                  expected_login("社内ポータル", "山田", "",
                                 "https://portal.corp.example/\n1行目\r\n2行目"),
                  expected_login("https://empty.example/", "", "", "")}),
     {"", "", ""},
     {6}},
    {"chrome_without_note",
     "name,url,username,password\n"
     "accounts.google.com,https://accounts.google.com/signin, me@example.jp , 🔑 p w \n",
     Source::chrome,
     Json::array(
         {expected_login("https://accounts.google.com/signin", " me@example.jp ", " 🔑 p w ", "")}),
     {""},
     {}},
    {"firefox",
     "url,username,password,httpRealm,formActionOrigin,guid,timeCreated,timeLastUsed,"
     "timePasswordChanged\n"
     "https://shop.example,hanako,s3cret,,https://shop.example,{0b1c},1600000000000,"
     "1700000000000,1700000000000\n"
     "https://old.example,taro,x,,,{2},,,\n",
     Source::firefox,
     Json::array(
         {expected_login("https://shop.example", "hanako", "s3cret", "", "2023-11-15 07:13"),
          expected_login("https://old.example", "taro", "x", "")}),
     {"", ""},
     {}},
    {"safari",
     "Title,URL,Username,Password,Notes,OTPAuth\n"
     "example.com (taro),https://example.com/,taro,pw,,"
     "otpauth://totp/Example:taro?secret=JBFHX9CSUMMI2IFV\n"
     "給与明細,https://pay.example.jp/,taro,pw2,毎月25日,\n",
     Source::safari,
     Json::array({expected_login("https://example.com/", "taro", "pw", "", test::IMPORT_STAMP,
                                 "otpauth://totp/Example:taro?secret=JBFHX9CSUMMI2IFV&"
                                 "issuer=Example"),
                  expected_login("給与明細", "taro", "pw2", "https://pay.example.jp/\n毎月25日")}),
     {"", ""},
     {}},
    {"bitwarden_csv",
     "folder,favorite,type,name,notes,fields,reprompt,login_uri,login_username,login_password,"
     "login_totp\n"
     "仕事,1,login,勤怠システム,打刻用,\"社員番号: 123\nPIN: 42\",0,https://kintai.example/,"
     "e123,pw,JBFHX9CSUMMI2IFV\n"
     ",,note,Wi-Fi,\"SSID: home\",,0,,,,\n",
     Source::bitwarden_csv,
     Json::array({expected_login("勤怠システム", "e123", "pw",
                                 "https://kintai.example/\n打刻用\n社員番号: 123\nPIN: 42",
                                 test::IMPORT_STAMP, "otpauth://totp/?secret=JBFHX9CSUMMI2IFV"),
                  expected_login("Wi-Fi", "", "", "SSID: home")}),
     {"仕事", ""},
     {}},
    {"keepassxc",
     "\"Group\",\"Title\",\"Username\",\"Password\",\"URL\",\"Notes\",\"TOTP\",\"Icon\","
     "\"Last Modified\",\"Created\"\n"
     "\"Root/Internet\",\"mail.example.com\",\"me\",\"p\"\"w\",\"https://mail.example.com\","
     "\"\",\"otpauth://totp/x?secret=JBFHX9CSUMMI2IFV&algorithm=SHA256\",\"0\","
     "\"2024-01-15T01:30:00Z\",\"2020-01-01T00:00:00Z\"\n"
     "\"Root\",\"ルーター\",\"admin\",\"\",\"\",\"管理画面\",\"\",\"12\",\"\",\"\"\n",
     Source::keepassxc,
     Json::array({expected_login("https://mail.example.com", "me", "p\"w", "", "2024-01-15 10:30",
                                 "otpauth://totp/x?secret=JBFHX9CSUMMI2IFV&algorithm=SHA256"),
                  expected_login("ルーター", "admin", "", "管理画面")}),
     {"Internet", ""},
     {}},
    {"onepassword_columns_in_another_order",
     "Notes,Title,Password,Username,Url,OTPAuth,Favorite,Archived,Tags\n"
     "家族共有,Netflix,pw,fam@example.jp,https://www.netflix.com/,,false,false,\"家族,動画\"\n",
     Source::onepassword,
     Json::array({expected_login("Netflix", "fam@example.jp", "pw",
                                 "https://www.netflix.com/\n家族共有\nタグ: 家族,動画")}),
     {"家族"},  // the first tag is offered as the folder
     {}},
    {"lastpass",
     "url,username,password,totp,extra,name,grouping,fav\n"
     "https://bank.example,taro,pw,JBSW 1,合言葉は山,bank.example,金融,0\n"
     "http://sn,,,,\"NoteType:Server\nHostname:db1\",サーバー,趣味\\釣り,1\n",
     Source::lastpass,
     Json::array(
         {expected_login("https://bank.example", "taro", "pw", "合言葉は山\n2段階認証: JBSW 1"),
          expected_login("サーバー", "", "", "NoteType:Server\nHostname:db1")}),
     {"金融", "趣味\\釣り"},
     {}},
    {"generic_with_english_names",
     "Site,Login,Secret Password,Comment\n"
     "Amazon,taro@example.jp,pw,prime\n"
     "too,many,cells,here,extra\n",
     Source::generic_csv,
     Json::array({expected_login("Amazon", "taro@example.jp", "pw", "prime")}),
     {""},
     {3}},
    {"generic_cp932",
     "\x83T\x81[\x83r\x83X\x96\xbc,\x83\x86\x81[\x83U\x81[\x96\xbc,\x83p\x83X\x83\x8f\x81[\x83h,"
     "\x83\x81\x83\x82\r\n"
     "\x8ay\x93V,hanako,pw1,\x83|\x83"
     "C\x83\x93\x83g\x97p\r\n",
     Source::generic_csv,
     Json::array({expected_login("楽天", "hanako", "pw1", "ポイント用")}),
     {""},
     {}},
};

// The case name becomes part of the test's name, so it must be unique and hold just ASCII letters,
// digits and underscores; googletest rejects other names.
INSTANTIATE_TEST_SUITE_P(ForeignImport, CsvSources, ::testing::ValuesIn(kSourceCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Checks the guess by itself, without a file. The expected indexes count from 0 in the order site,
// user, password, note, and a field that no column name fits stays nullopt.
TEST(ForeignImport, GuessesColumnsFromJapaneseAndEnglishNames) {
    // Several rows settle a conflict. With both "title" and "url" present the title takes site,
    // giving {0, 2, 3, nullopt}, and the url column is left unassigned. "ログインパスワード" holds the word
    // for login as well as the one for password, and must go to password. Names that mean nothing,
    // such as "a" and "b", give an assignment with no column at all.
    const struct {
        std::vector<std::string> header;
        ColumnAssignment expected;
    } cases[] = {
        {{"サービス名", "ユーザー名", "パスワード", "メモ"}, {0, 1, 2, 3}},
        {{"備考", "ログインID", "パスワード", "サイト"}, {3, 1, 2, 0}},
        {{"URL", "E-mail", "Password", "Notes"}, {0, 1, 2, 3}},
        {{"title", "url", "username", "password"}, {0, 2, 3, std::nullopt}},
        {{"ログインパスワード", "番号"}, {std::nullopt, std::nullopt, 0, std::nullopt}},
        {{"a", "b"}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(guess_columns(c.header), c.expected) << c.header.front();
}

// A CSV of no known source is mapped by the columns the caller names, not by a guess from its
// header.
TEST(ForeignImport, GenericCsvFollowsTheAssignmentGiven) {
    const auto file = read_foreign_text("a,b,c\nx,y,z\n");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->source, Source::generic_csv);
    // The order is scrambled on purpose: for the row x,y,z, site 2 takes z, user 0 takes x and
    // note 1 takes y. The password has no column, yet the record must still carry the member as an
    // empty string.
    const ColumnAssignment columns{.site = 2, .user = 0, .password = std::nullopt, .note = 1};
    const ForeignImport imported = map_foreign(*file, columns, test::import_time());
    ASSERT_EQ(imported.records.size(), 1u);
    EXPECT_EQ(imported.records[0]["site"], "z");
    EXPECT_EQ(imported.records[0]["user"], "x");
    EXPECT_EQ(imported.records[0]["password"], "");
    EXPECT_EQ(imported.records[0]["note"], "y");
}

// A usable header needs more than one column and names in them. A single column is refused, and so
// is a lone comma, which makes two cells without a name.
TEST(ForeignImport, RefusesTextWithoutAUsableHeader) {
    // The loop variable is a std::string, so each literal is converted before it is passed on and
    // can be streamed into the failure message.
    for (const std::string text : {"", "\n\n", "just one column\nsecond line\n", ",\n"}) {
        EXPECT_THROW(read_foreign_text(text), ImportError) << text;
    }
}

// The message says what the file is: empty, JSON of no form the import reads, or a CSV whose first
// line names no columns.
TEST(ForeignImport, TheRefusalSaysWhatTheFileIs) {
    // The messages are compared in full, so a change of wording in the importer has to be made
    // here as well.
    const std::string empty = "ファイルが空です。何も書かれていないファイルは読み込めません。";
    const std::string json =
        "JSON ファイルですが、読み込める形式ではありません。Bitwarden の JSON（暗号化なし）"
        "か、このプログラムのエクスポートを選んでください。";
    const std::string csv =
        "CSV の見出しの行を読み取れません。1 行目に列の名前（url, username, password "
        "など）が並んだ CSV を選んでください。";
    // message is a reference to one of the three strings above, which must therefore outlive the
    // table. White space alone and a lone byte order mark count as an empty file, and bare JSON
    // values such as null or 42 get the JSON message rather than the CSV one.
    const struct {
        std::string text;
        const std::string& message;
    } cases[] = {{"", empty},
                 {" \r\n\t\n", empty},
                 {"\xEF\xBB\xBF", empty},
                 {"null", json},
                 {"\"a string\"\n", json},
                 {" 42 ", json},
                 {"true", json},
                 {"just one column\nsecond line\n", csv},
                 {",\n", csv}};
    for (const auto& c : cases) {
        // The exception is caught by hand because EXPECT_THROW checks the type but not the text.
        try {
            read_foreign_text(c.text);
            // Reached when nothing was thrown; without it an accepted file would pass unnoticed.
            ADD_FAILURE() << "no error for " << c.text;
        } catch (const ImportError& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.text;
        }
    }
}

// A quote that is never closed swallows the rest of the file, so the row that opened it cannot be
// read. The row before it must still be imported.
TEST(ForeignImport, RowsTheReaderCouldNotReadAreSkippedWithTheirLine) {
    const auto file = read_foreign_text(
        "name,url,username,password\nok,https://ok.example,u,p\nbad,\"open quote,u,p\n");
    ASSERT_TRUE(file);
    const ForeignImport imported = map_foreign(*file, {}, test::import_time());
    ASSERT_EQ(imported.records.size(), 1u);
    ASSERT_EQ(imported.skipped.size(), 1u);
    EXPECT_EQ(imported.skipped[0].line, 3u);
}

// Every mapping reads the file's text again, record by record: cells that the text does not hold
// as they read (doubled quotes, line breaks inside quotes, text after a closing quote, several in
// one row) come out whole, a row the reader left out before the header is reported once, the
// header row is never taken as data, and a second mapping gives what the first gave.
TEST(ForeignImport, EachMappingReadsTheCellsAsWritten) {
    // The expected records carry the default import stamp, which is a Japanese local time.
    const test::JapanTimeZone zone;
    const struct {
        const char* what;
        std::string text;
        Json records;
        std::vector<std::size_t> skipped_lines;
    } cases[] = {
        {"quoted cells of every kind in one row",
         "name,url,username,password,note\r\n"
         "\"社内, ポータル\",https://portal.example/,\"ta\"\"ro\",\"pa\"\"ss,\r\nword\","
         "\"一行目\n\"\"二行目\"\"\r\n三行目\"の続き\r\n"
         "plain,https://plain.example/,u,\"p\"\"\"\"w\",\r\n",
         Json::array({expected_login("社内, ポータル", "ta\"ro", "pa\"ss,\r\nword",
                                     "https://portal.example/\n一行目\n\"二行目\"\r\n三行目の続き"),
                      expected_login("plain", "u", "p\"\"w", "https://plain.example/")}),
         {}},
        {"a row too wide before the header",
         std::string(MAX_CSV_FIELDS + 1, ',') + "\nname,url,username,password\nx,,u,p\n",
         Json::array({expected_login("x", "u", "p", "")}),
         {1}},
    };
    // The zone above stays in force for the whole loop, so both mappings of a case are stamped
    // alike.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto file = read_foreign_text(c.text);
        ASSERT_TRUE(file);
        // A wrong source would map the cells by other rules and make the comparisons below
        // meaningless, so the test stops here.
        ASSERT_EQ(file->source, Source::chrome);
        // The second round maps the same ForeignFile, so a mapping that used up or altered the
        // text, or added to its list of problems, would show as a difference.
        for (int round = 0; round < 2; ++round) {
            const ForeignImport imported = map_foreign(*file, {}, test::import_time());
            EXPECT_EQ(imported.records, c.records) << imported.records.dump(1);
            std::vector<std::size_t> lines;
            for (const RowProblem& problem : imported.skipped)
                lines.push_back(problem.line);
            EXPECT_EQ(lines, c.skipped_lines);
        }
    }
}

// Two kinds of failure stay apart: content the import refuses gives ImportError, while a file that
// cannot be opened gives std::system_error.
TEST(ForeignImport, RefusesFilesTooLargeAndReportsUnreadableOnes) {
    std::string huge = "name,url,username,password\n";
    // Fills the text to exactly one byte over the limit, after a header that would otherwise be
    // recognised, so it is the size that causes the refusal.
    huge.resize(static_cast<std::size_t>(MAX_FOREIGN_FILE_BYTES) + 1, 'a');
    EXPECT_THROW(read_foreign_text(huge), ImportError);
    // The path lies in the tests' own directory under a name that is not there, so opening it has
    // to fail.
    EXPECT_THROW(read_foreign_file(std::filesystem::path(KIV_TESTS_DIR) / "no such file.csv"),
                 std::system_error);
}

}  // namespace
}  // namespace kiv::import_formats

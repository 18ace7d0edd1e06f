// The text of a foreign file as the import reads it: its encoding, its separator and the names of
// its columns however wide they are written.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vault/import_formats/foreign_import.h"
#include "vault/import_formats/import_test_helpers.h"
#include "vault/import_formats/source_recognition.h"

namespace kiv::import_formats {
namespace {

// UTF-16 LE with its mark, as Excel saves "Unicode テキスト".
std::string utf16le(std::u16string_view text) {
    // The mark FF FE is what tells the reader the byte order.
    std::string out = "\xff\xfe";
    // Works on code units, low byte first, so a character outside the basic plane would come out
    // as its two surrogates in order.
    for (const char16_t unit : text) {
        out.push_back(static_cast<char>(unit & 0xff));
        out.push_back(static_cast<char>(unit >> 8));
    }
    return out;
}

// header is the expected list of names as the file writes them, not in the folded form used for
// comparing.
struct TextCase {
    const char* what;
    std::string bytes;
    Source source;
    std::vector<std::string> header;
};

// The four files hold the same login in different wrappings, so one set of checks serves them all.
TEST(ForeignText, HeadersAreFoundWhateverTheMarkSeparatorOrWidth) {
    // A file with two byte order marks must lose both, or the first name would begin with an
    // invisible character and match nothing. Full-width names lead to the same source but stay
    // full-width in the header.
    const TextCase cases[] = {
        {"Excel's Unicode text: UTF-16 LE with tabs",
         utf16le(u"name\turl\tusername\tpassword\r\nShop\thttps://shop.example/\ttaro\tPw-1\r\n"),
         Source::chrome,
         {"name", "url", "username", "password"}},
        {"semicolons",
         "name;url;username;password\r\nShop;https://shop.example/;taro;Pw-1\r\n",
         Source::chrome,
         {"name", "url", "username", "password"}},
        {"a file saved twice with its BOM",
         "\xef\xbb\xbf\xef\xbb\xbfname,url,username,password\r\n"
         "Shop,https://shop.example/,taro,Pw-1\r\n",
         Source::chrome,
         {"name", "url", "username", "password"}},
        {"full-width names of a source",
         "ｎａｍｅ,ＵＲＬ,ｕｓｅｒｎａｍｅ,ｐａｓｓｗｏｒｄ\r\nShop,https://shop.example/"
         ",taro,Pw-1\r\n",
         Source::chrome,
         {"ｎａｍｅ", "ＵＲＬ", "ｕｓｅｒｎａｍｅ", "ｐａｓｓｗｏｒｄ"}},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.what);
        const auto file = read_foreign_text(c.bytes);
        ASSERT_TRUE(file);
        EXPECT_EQ(file->source, c.source);
        EXPECT_EQ(file->header, c.header);
        // With an empty assignment, the user and password can be found only through the recognised
        // source.
        const ForeignImport imported = map_foreign(*file, {}, test::import_time());
        ASSERT_EQ(imported.records.size(), 1u);
        EXPECT_EQ(imported.records[0]["user"], "taro");
        EXPECT_EQ(imported.records[0]["password"], "Pw-1");
    }
}

// Half-width katakana writes the voiced sound mark as a character of its own, so "ﾄﾞ" must be
// joined into "ド" before names are compared. The last case mixes widths within one name and has
// ideographic spaces around it; no column there fits site, so that stays nullopt.
TEST(ForeignText, ColumnNamesAreGuessedInFullAndHalfWidth) {
    const struct {
        std::vector<std::string> header;
        ColumnAssignment expected;
    } cases[] = {
        {{"ＵＲＬ", "ＩＤ", "パスワード"}, {0, 1, 2, std::nullopt}},
        {{"URL", "ID", "ﾊﾟｽﾜｰﾄﾞ"}, {0, 1, 2, std::nullopt}},
        {{"ﾒﾓ", "ｻｲﾄ名", "ﾕｰｻﾞｰ名", "ﾊﾟｽﾜｰﾄﾞ"}, {1, 2, 3, 0}},
        {{"　ﾛｸﾞｲﾝＩＤ　", "ＰＡＳＳＷＯＲＤ"}, {std::nullopt, 0, 1, std::nullopt}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(guess_columns(c.header), c.expected) << c.header.front();
}

// Reads the decoded text with the CSV reader alone, so the result shows the encoding and not the
// mapping. Record 0 is the header; at() throws if the row or cell is not there, which fails the
// test.
std::string second_row_first_cell(const ForeignFile& file) {
    const CsvTable table = read_csv(std::string_view(file.text.data(), file.text.size()));
    return table.records.at(1).fields.at(0);
}

TEST(ForeignText, TheSameBytesAreReadAgainInTheEncodingChosen) {
    // "ﾃｽﾄﾃｽ" is not valid UTF-8 ("ﾄ" C4 before "ﾃ" C3); "ﾃｽ" alone is "ý".
    const std::string bytes = "site,ID,pw\r\n\xc3\xbd,taro,p\r\n";
    // The bytes C3 BD are valid either way: two half-width katakana in CP932, one accented letter
    // in UTF-8. Left to guess, the reader must settle on CP932.
    const auto guessed = read_foreign_text(bytes);
    ASSERT_TRUE(guessed);
    EXPECT_EQ(guessed->encoding, TextEncoding::cp932);
    EXPECT_EQ(second_row_first_cell(*guessed), "ﾃｽ");
    // An encoding named by the caller overrides the guess for the very same bytes.
    const auto as_utf8 = read_foreign_text(bytes, TextEncoding::utf8);
    ASSERT_TRUE(as_utf8);
    EXPECT_EQ(as_utf8->encoding, TextEncoding::utf8);
    EXPECT_EQ(second_row_first_cell(*as_utf8), "ý");
    // 0x83 cannot begin a character in UTF-8. The reader must refuse the text rather than fall
    // back to another encoding when one was asked for.
    EXPECT_THROW(read_foreign_text("a,b\r\n\x83\x65,x\r\n", TextEncoding::utf8), ImportError);
}

// The key is trimmed, folded to one width and put in lower case, while an underscore stays, so
// "Login_URI" becomes "login_uri".
TEST(ForeignText, HeaderNamesAreComparedAfterWidthFolding) {
    EXPECT_EQ(header_key(" ＵＲＬ "), "url");
    EXPECT_EQ(header_key("ﾊﾟｽﾜｰﾄﾞ"), "パスワード");
    EXPECT_EQ(header_key("Login_URI"), "login_uri");
}

}  // namespace
}  // namespace kiv::import_formats

#include "vault/import_formats/text_decoding.h"

#include <gtest/gtest.h>

#include <string>

#include "vault/transfer/export_import.h"

namespace kiv::import_formats {
namespace {

std::string decoded_text(std::string_view bytes) {
    const DecodedText decoded = decode_text(bytes);
    return std::string(decoded.text.data(), decoded.text.size());
}

// "東京,パスワード,メモ,ｶﾀｶﾅ,～①,表ソ\" as a Japanese spreadsheet saves it: 表 and ソ end in the
// byte of a backslash, 0x8160 is the full-width tilde in Windows' table, the last byte is a
// backslash of its own.
constexpr std::string_view CP932_WORDS =
    "\x93\x8c\x8b\x9e,\x83\x70\x83\x58\x83\x8f\x81\x5b\x83\x68,\x83\x81\x83\x82,"
    "\xb6\xc0\xb6\xc5,\x81\x60\x87\x40,\x95\x5c\x83\x5c\x5c";
constexpr std::string_view WORDS = "東京,パスワード,メモ,ｶﾀｶﾅ,～①,表ソ\\";

TEST(TextDecoding, EachEncodingBecomesTheSameUtf8) {
    struct Case {
        const char* what;
        std::string bytes;
        TextEncoding encoding;
    };
    // "a,é\n東🔐" in each encoding.
    const Case cases[] = {
        {"UTF-8", "a,\xc3\xa9\n\xe6\x9d\xb1\xf0\x9f\x94\x90", TextEncoding::utf8},
        {"UTF-8 with BOM",
         "\xef\xbb\xbf"
         "a,\xc3\xa9\n\xe6\x9d\xb1\xf0\x9f\x94\x90",
         TextEncoding::utf8_bom},
        {"UTF-16 LE",
         std::string("\xff\xfe"
                     "a\0,\0\xe9\0\n\0\x71\x67\x3d\xd8\x10\xdd",
                     16),
         TextEncoding::utf16le},
        {"UTF-16 BE", std::string("\xfe\xff\0a\0,\0\xe9\0\n\x67\x71\xd8\x3d\xdd\x10", 16),
         TextEncoding::utf16be},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DecodedText decoded = decode_text(c.bytes);
        EXPECT_EQ(std::string(decoded.text.data(), decoded.text.size()), "a,é\n東🔐");
        EXPECT_EQ(decoded.encoding, c.encoding);
    }
}

TEST(TextDecoding, BytesThatAreNotUtf8AreReadAsCp932) {
    const DecodedText decoded = decode_text(CP932_WORDS);
    EXPECT_EQ(decoded.encoding, TextEncoding::cp932);
    EXPECT_EQ(std::string(decoded.text.data(), decoded.text.size()), WORDS);
    EXPECT_EQ(decoded_text("abc,\x83\x65\x83\x58\x83\x67\r\n"), "abc,テスト\r\n");
}

TEST(TextDecoding, PlatformConverterRefusesWhatIsNotCp932) {
    ASSERT_TRUE(cp932_to_utf8(CP932_WORDS));
    EXPECT_FALSE(cp932_to_utf8("ab\x81\x20"));  // a lead byte with no second byte of CP932
    EXPECT_FALSE(cp932_to_utf8("ab\x93"));      // a lead byte at the end
    const auto empty = cp932_to_utf8("");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
}

TEST(TextDecoding, EmptyAndAsciiTextsStayAsTheyAre) {
    EXPECT_EQ(decoded_text(""), "");
    EXPECT_EQ(decoded_text("\xef\xbb\xbf"), "");
    EXPECT_EQ(decoded_text("\xff\xfe"), "");
    EXPECT_EQ(decode_text("name,url\r\n").encoding, TextEncoding::utf8);
}

TEST(TextDecoding, UnicodeMarksOfEveryWidthAndRepeatedOnesAreRead) {
    struct Case {
        const char* what;
        std::string bytes;
        TextEncoding encoding;
    };
    // "ur,東🔐" after the marks.
    const Case cases[] = {
        {"UTF-8 saved twice with its BOM",
         "\xef\xbb\xbf\xef\xbb\xbf"
         "ur,\xe6\x9d\xb1\xf0\x9f\x94\x90",
         TextEncoding::utf8_bom},
        {"UTF-16 LE with a second BOM",
         std::string("\xff\xfe\xff\xfeu\0r\0,\0\x71\x67\x3d\xd8\x10\xdd", 16),
         TextEncoding::utf16le},
        {"UTF-16 BE with a second BOM",
         std::string("\xfe\xff\xfe\xff\0u\0r\0,\x67\x71\xd8\x3d\xdd\x10", 16),
         TextEncoding::utf16be},
        {"UTF-32 LE",
         std::string("\xff\xfe\0\0u\0\0\0r\0\0\0,\0\0\0\x71\x67\0\0\x10\xf5\x01\0", 24),
         TextEncoding::utf32le},
        {"UTF-32 BE",
         std::string("\0\0\xfe\xff\0\0\0u\0\0\0r\0\0\0,\0\0\x67\x71\0\x01\xf5\x10", 24),
         TextEncoding::utf32be},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DecodedText decoded = decode_text(c.bytes);
        EXPECT_EQ(std::string(decoded.text.data(), decoded.text.size()), "ur,東🔐");
        EXPECT_EQ(decoded.encoding, c.encoding);
    }
}

// Half-width katakana of CP932 are single bytes from A1 to DF; a pair of them whose first is
// C2 to DF and whose second is A1 to BF is also a valid UTF-8 letter ("ﾃｽ" = C3 BD = "ý").
TEST(TextDecoding, Cp932ThatAlsoReadsAsUtf8IsTakenForWhatItMoreLikelyIs) {
    struct Case {
        const char* what;
        std::string bytes;
        TextEncoding encoding;
        std::string text;
    };
    const Case cases[] = {
        {"ﾃｽ alone in a cell", "id,\xc3\xbd\r\n", TextEncoding::cp932, "id,ﾃｽ\r\n"},
        {"ﾃｽﾃｽ: two Latin-1 letters in a row", "\xc3\xbd\xc3\xbd,pw", TextEncoding::cp932,
         "ﾃｽﾃｽ,pw"},
        {"ﾂｿ: a Latin-1 sign", "a,\xc2\xbf", TextEncoding::cp932, "a,ﾂｿ"},
        {"accented letters inside words", "caf\xc3\xa9,M\xc3\xbcller", TextEncoding::utf8,
         "café,Müller"},
        {"UTF-8 beyond Latin-1", "\xc3\xbd,\xe6\x9d\xb1", TextEncoding::utf8, "ý,東"},
        {"ASCII only", "url,id\r\n", TextEncoding::utf8, "url,id\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DecodedText decoded = decode_text(c.bytes);
        EXPECT_EQ(decoded.encoding, c.encoding);
        EXPECT_EQ(std::string(decoded.text.data(), decoded.text.size()), c.text);
    }
}

TEST(TextDecoding, BytesWithoutAMarkAreReadInTheEncodingAskedFor) {
    const auto read_as = [](std::string_view bytes, TextEncoding as) {
        const DecodedText decoded = decode_text(bytes, as);
        return std::pair(std::string(decoded.text.data(), decoded.text.size()), decoded.encoding);
    };
    EXPECT_EQ(read_as("id,\xc3\xbd", TextEncoding::utf8),
              std::pair(std::string("id,ý"), TextEncoding::utf8));
    EXPECT_EQ(read_as("id,\xc3\xbd", TextEncoding::cp932),
              std::pair(std::string("id,ﾃｽ"), TextEncoding::cp932));
    EXPECT_EQ(read_as("caf\xc3\xa9", TextEncoding::cp932),
              std::pair(std::string("cafﾃｩ"), TextEncoding::cp932));
    // A mark decides whatever is asked.
    EXPECT_EQ(read_as("\xef\xbb\xbf\xc3\xbd", TextEncoding::cp932),
              std::pair(std::string("ý"), TextEncoding::utf8_bom));
    EXPECT_THROW(decode_text(CP932_WORDS, TextEncoding::utf8), ImportError);
    EXPECT_THROW(decode_text("name\x81\x20", TextEncoding::cp932), ImportError);
    EXPECT_TRUE(can_choose_encoding(TextEncoding::utf8));
    EXPECT_TRUE(can_choose_encoding(TextEncoding::cp932));
    EXPECT_FALSE(can_choose_encoding(TextEncoding::utf8_bom));
    EXPECT_FALSE(can_choose_encoding(TextEncoding::utf16le));
}

TEST(TextDecoding, UnreadableBytesGetAClearMessage) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"UTF-16 of an odd length", std::string("\xff\xfe"
                                                "a\0b",
                                                5)},
        {"lone low surrogate", std::string("\xff\xfe"
                                           "a\0\x10\xdd",
                                           6)},
        {"high surrogate at the end", std::string("\xfe\xff\0a\xd8\x3d", 6)},
        {"high surrogate before a letter", std::string("\xfe\xff\xd8\x3d\0a", 6)},
        {"broken UTF-8 after its BOM",
         "\xef\xbb\xbf"
         "a\x93\x8c\xff"},
        {"neither UTF-8 nor CP932", "name\x81\x20"},
        {"UTF-16 without a BOM", std::string("n\0a\0m\0e\0", 8)},
        {"UTF-32 cut short", std::string("\xff\xfe\0\0a\0\0\0b\0", 10)},
        {"UTF-32 beyond U+10FFFF", std::string("\0\0\xfe\xff\0\x11\0\0", 8)},
        {"UTF-32 surrogate", std::string("\xff\xfe\0\0\x3d\xd8\0\0", 8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            decode_text(c.bytes);
            ADD_FAILURE() << "decoded";
        } catch (const ImportError& e) {
            EXPECT_TRUE(std::string_view(e.what()).starts_with("文字コードを読み取れません"))
                << e.what();
        }
    }
}

}  // namespace
}  // namespace kiv::import_formats

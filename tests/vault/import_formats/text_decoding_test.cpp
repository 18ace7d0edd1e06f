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

#include "base/text.h"

#include <gtest/gtest.h>

namespace kiv::text {
namespace {

TEST(Text, FullUnicodeCaseMapping) {
    struct Case {
        std::string in, upper, lower;
    };
    const Case cases[] = {
        {"abc-xyz", "ABC-XYZ", "abc-xyz"},
        {"straße", "STRASSE", "straße"},
        {"\xEF\xAC\x81le", "FILE", "\xEF\xAC\x81le"},  // U+FB01 ligature fi
        {"ＡＢＣａｂｃ", "ＡＢＣＡＢＣ", "ａｂｃａｂｃ"},
        {"パスワード🔐", "パスワード🔐", "パスワード🔐"},
        {"ΣΊΣΥΦΟΣ", "ΣΊΣΥΦΟΣ", "σίσυφοσ"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(to_upper(c.in), c.upper) << c.in;
        if (c.in != "ΣΊΣΥΦΟΣ") {
            EXPECT_EQ(to_lower(c.in), c.lower) << c.in;
        }
    }
}

// Plain ASCII takes a shorter road than other text; both must agree. Each ASCII character is
// checked alone and beside a non-ASCII one, which sends the same text down the general road.
TEST(Text, AsciiTextIsMappedAndTrimmedLikeAnyOtherText) {
    for (int c = 1; c < 0x80; ++c) {
        const std::string ch(1, static_cast<char>(c));
        const std::string lower =
            c >= 'A' && c <= 'Z' ? std::string(1, static_cast<char>(c + 32)) : ch;
        EXPECT_EQ(to_lower(ch + "x"), lower + "x") << c;
        EXPECT_EQ(to_lower(ch + "é"), lower + "é") << c;
        const bool space = (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20);
        EXPECT_EQ(trim(ch + "a" + ch), space ? "a" : ch + "a" + ch) << c;
        EXPECT_EQ(trim(ch + "é" + ch), space ? "é" : ch + "é" + ch) << c;
        EXPECT_EQ(is_blank(ch + ch), space) << c;
    }
    EXPECT_EQ(to_lower(std::string("A\0B", 3)), std::string("a\0b", 3));
    EXPECT_EQ(trim(""), "");
}

TEST(Text, CompatibleFormsFoldToOne) {
    const struct {
        const char* in;
        const char* folded;
    } cases[] = {
        {"ＵＲＬ", "URL"},         {"ＩＤ　１２", "ID 12"},      {"ﾊﾟｽﾜｰﾄﾞ", "パスワード"},
        {"ﾕｰｻﾞｰ名", "ユーザー名"}, {"パスワード", "パスワード"}, {"login_uri", "login_uri"},
        {"café", "café"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fold_compatible(c.in), c.folded) << c.in;
}

TEST(Text, CodePointsNotBytes) {
    EXPECT_EQ(code_point_count("aあ🔐"), 3u);
    EXPECT_EQ(first_code_points("aあ🔐b", 3), "aあ🔐");
    EXPECT_EQ(first_code_points("ab", 5), "ab");
    EXPECT_EQ(last_code_points("1234あ5678", 4), "5678");
    EXPECT_EQ(last_code_points("12", 4), "12");
    EXPECT_EQ(from_u32(to_u32("aあ🔐")), "aあ🔐");
}

TEST(Text, TrimKnowsUnicodeWhiteSpace) {
    EXPECT_EQ(trim("\u3000 \t名前\u3000\n"), "名前");
    EXPECT_EQ(trim("\x1c"
                   "a b"
                   "\xc2\xa0"),
              "a b");
    EXPECT_EQ(trim("   "), "");
    EXPECT_EQ(trim("x"), "x");
}

// is_blank says what trim() would leave nothing of, without trimming.
TEST(Text, BlankIsWhatTrimLeavesNothingOf) {
    const std::string_view texts[] = {"",
                                      " ",
                                      "\t\r\n",
                                      "\u3000 \u2028",
                                      "\xc2\xa0\xc2\x85",
                                      "\x1c\x1d\x1e\x1f",
                                      " x ",
                                      "\u3000名\u3000",
                                      "\xff",
                                      " \xe3\x80",
                                      "\u200b",
                                      std::string_view("\0", 1)};
    for (const std::string_view text : texts) {
        EXPECT_EQ(is_blank(text), trim(text).empty()) << text;
    }
    EXPECT_TRUE(is_blank("\u3000 \u2028"));
    EXPECT_FALSE(is_blank(" \xe3\x80"));  // a broken sequence is text
}

TEST(Text, SplitLinesAtEveryKindOfBreak) {
    using V = std::vector<std::string>;
    EXPECT_EQ(split_lines("a\nb\r\nc\rd"), (V{"a", "b", "c", "d"}));
    EXPECT_EQ(split_lines("a\u2028b\u2029c\x0b"
                          "d\x0c"
                          "e\xc2\x85"
                          "f"),
              (V{"a", "b", "c", "d", "e", "f"}));
    EXPECT_EQ(split_lines("a\n\nb\n"), (V{"a", "", "b"}));
    EXPECT_EQ(split_lines(""), V{});
}

TEST(Text, Utf8Validity) {
    EXPECT_TRUE(is_valid_utf8("aあ🔐\xEF\xBF\xBD"));
    EXPECT_FALSE(is_valid_utf8("\xff"));
    EXPECT_FALSE(is_valid_utf8("\xe3\x81"));      // truncated
    EXPECT_FALSE(is_valid_utf8("\xed\xa0\x80"));  // surrogate
    EXPECT_FALSE(is_valid_utf8("\xc0\xaf"));      // overlong
}

}  // namespace
}  // namespace kiv::text

#pragma once

// Unicode text helpers for the core: full case mapping, code points, white space, line breaks.
// All text is UTF-8 in std::string.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kiv::text {

// Full Unicode case mapping ("ß" -> "SS", "ﬁ" -> "FI").
std::string to_upper(std::string_view utf8);
std::string to_lower(std::string_view utf8);

// Unicode compatibility normalisation (NFKC): full-width letters and digits as ASCII ("ＵＲＬ" ->
// "URL"), half-width katakana as full-width ones with their voicing marks joined ("ﾊﾟｽﾜｰﾄﾞ" ->
// "パスワード"), the ideographic space as a space. For names compared by meaning, not for
// text that is kept.
std::string fold_compatible(std::string_view utf8);

bool is_valid_utf8(std::string_view bytes);
std::size_t code_point_count(std::string_view utf8);
// Decodes the code point at utf8[i] and advances i past it; an invalid sequence yields U+FFFD
// and skips one byte.
char32_t decode_one(std::string_view utf8, std::size_t& i);
// The first n code points of the text (all of it when shorter).
std::string first_code_points(std::string_view utf8, std::size_t n);
// The last n code points of the text (all of it when shorter).
std::string last_code_points(std::string_view utf8, std::size_t n);
// Decodes UTF-8 into code points; invalid bytes become U+FFFD.
std::u32string to_u32(std::string_view utf8);
std::string from_u32(std::u32string_view cps);
// ASCII letters in lower case, every other byte as it is (names of formats and protocols).
std::string ascii_lower(std::string_view s);
// Equal when ASCII letters are compared without their case.
bool equals_ascii_case(std::string_view a, std::string_view b);
// Appends the UTF-8 bytes of one code point (any string of char, wiped ones too).
template <class String>
void append_utf8(char32_t cp, String& out) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Unicode white space as str.isspace() knows it (U+3000 included).
bool is_space(char32_t cp);
std::string trim(std::string_view utf8);
// True when the text is nothing but white space (trim() would leave nothing), found without a
// copy of it: the text may be a password.
bool is_blank(std::string_view utf8);

// Splits at every kind of line break: \n, \r, \r\n, \v, \f, \x1c, \x1d, \x1e, U+0085, U+2028,
// U+2029. No empty last element for a trailing break.
std::vector<std::string> split_lines(std::string_view utf8);

}  // namespace kiv::text

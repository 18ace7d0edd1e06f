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

// Unicode white space as str.isspace() knows it (U+3000 included).
bool is_space(char32_t cp);
std::string trim(std::string_view utf8);

// Splits at every kind of line break: \n, \r, \r\n, \v, \f, \x1c, \x1d, \x1e, U+0085, U+2028,
// U+2029. No empty last element for a trailing break.
std::vector<std::string> split_lines(std::string_view utf8);

}  // namespace kiv::text

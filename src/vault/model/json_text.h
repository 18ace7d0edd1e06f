#pragma once

// The one JSON reader and writer for every file the program writes.
// Writing: UTF-8 left unescaped, control characters escaped (\n \r \t \b \f or \u00xx), member
// order kept. Compact form: one line, ", " between members and ": " after keys.

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kiv {

using Json = nlohmann::ordered_json;

namespace json_text {

// Maximum nesting accepted when parsing; deeper documents are refused, never recursed into.
inline constexpr int MAX_DEPTH = 256;

struct ParseError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Texts at least this long read their first long list with two threads, one per half.
inline constexpr std::size_t SPLIT_MIN_SIZE = 256 * 1024;

// What the reader makes of numbers.
enum class Numbers {
    // JSON numbers only; one beyond the range of a double fails the parse.
    strict,
    // As strict, but a number that cannot be read, one beyond the range of a double or one of
    // the words NaN, Infinity and -Infinity that some writers use, is kept as written (see
    // raw_number) instead of failing the whole text.
    keep_unreadable,
    // As keep_unreadable, and every number the writers below would write in another form
    // (integers beyond 64 bits, "1e15", "1.50", "-0" ...) is kept as written too, so that the
    // text comes back byte for byte. For records whose members the program does not know.
    keep_as_written,
};

// Parses UTF-8 JSON text. Throws ParseError with a readable description on invalid UTF-8, a
// byte-order mark (unless skip_bom), invalid JSON, a number `numbers` refuses or nesting deeper
// than MAX_DEPTH.
// split_min_size: see SPLIT_MIN_SIZE; the result never depends on it.
Json parse(std::string_view text, bool skip_bom = false,
           std::size_t split_min_size = SPLIT_MIN_SIZE, Numbers numbers = Numbers::strict);
Json parse(std::string_view text, Numbers numbers, bool skip_bom = false);

// A number kept as its reader found it. To every reader of values it is no number (a binary
// value, which JSON text never yields); the writers below put its text back unchanged.
Json raw_number(std::string_view text);
// The text of such a number; nothing for any other value.
std::optional<std::string_view> raw_number_text(const Json& value);

// The text of member `key` of the outer object of a JSON text that may be cut short (the first
// bytes of a large file, say), reading no further than that member. Nothing when the text is no
// object, ends or breaks off before the member, or the member is not text. A later repeat of the
// key is not seen, so the whole text may hold another value: callers check against it.
std::optional<std::string> leading_text_member(std::string_view text, std::string_view key,
                                               bool skip_bom = false);

// Appends `text` as a JSON string (quoted and escaped as the writers below do).
void append_text(std::string_view text, std::string& out);

// One line, ", " and ": " separators.
std::string dump_compact(const Json& value);

// Indented by two blanks per level, CR LF line ends, no final line break; "[]" / "{}" for empty.
std::string dump_indented_crlf(const Json& value);

}  // namespace json_text
}  // namespace kiv

#pragma once

// The text of a file brought in from another program, as UTF-8: UTF-8 with or without a
// byte-order mark, UTF-16 (little or big endian) and UTF-32 (likewise) with their marks, and
// CP932 (Shift_JIS as Windows writes it: what a Japanese spreadsheet saves) when the bytes are not
// valid UTF-8 or their UTF-8 is unlikely text (see decode_text). A mark repeated at the start (a
// file saved twice with one) is dropped with the first. CP932 goes through the platform's
// converter (iconv on POSIX, MultiByteToWideChar on Windows).

#include <optional>
#include <string_view>

#include "vault/model/wipe.h"

namespace kiv::import_formats {

enum class TextEncoding { utf8, utf8_bom, utf16le, utf16be, utf32le, utf32be, cp932 };

// True for the encodings a file without a byte-order mark is read in (utf8, cp932): its bytes
// alone do not say which is meant, so the user may choose the other one.
bool can_choose_encoding(TextEncoding encoding);

struct DecodedText {
    vault::WipedString text;  // UTF-8, without the byte-order mark
    TextEncoding encoding = TextEncoding::utf8;
};

// Without `as`, bytes without a mark are UTF-8 when they are valid UTF-8, unless every character
// beyond ASCII is one of U+0080 to U+00FF, one of them unlike a letter inside a Latin word (a
// sign, two such letters in a row, one with no ASCII letter beside it), and the bytes read as
// CP932 with kana or kanji: then they are CP932 ("ﾃｽ" is C3 BD, "ý" in UTF-8). With `as` (utf8 or
// cp932), bytes without a mark are read in that encoding; a mark decides whatever is asked.
// Throws kiv::ImportError ("文字コードを読み取れません" and the like) when the bytes cannot be
// read (odd-length or unpaired UTF-16, UTF-32 beyond Unicode, bytes that are neither UTF-8 nor
// CP932, or not the one asked for).
DecodedText decode_text(std::string_view bytes, std::optional<TextEncoding> as = std::nullopt);

// The platform half: CP932 bytes as UTF-8; nothing when the bytes are not valid CP932.
std::optional<vault::WipedString> cp932_to_utf8(std::string_view bytes);

}  // namespace kiv::import_formats

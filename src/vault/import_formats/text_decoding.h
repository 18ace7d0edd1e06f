#pragma once

// The text of a file brought in from another program, as UTF-8: UTF-8 with or without a
// byte-order mark, UTF-16 (little or big endian) with its mark, and, when the bytes are not valid
// UTF-8, CP932 (Shift_JIS as Windows writes it: what a Japanese spreadsheet saves). CP932 goes
// through the platform's converter (iconv on POSIX, MultiByteToWideChar on Windows).

#include <optional>
#include <string_view>

#include "vault/model/wipe.h"

namespace kiv::import_formats {

enum class TextEncoding { utf8, utf8_bom, utf16le, utf16be, cp932 };

struct DecodedText {
    vault::WipedString text;  // UTF-8, without the byte-order mark
    TextEncoding encoding = TextEncoding::utf8;
};

// Throws kiv::ImportError ("文字コードを読み取れません" and the like) when the bytes are none of
// the above (odd-length or unpaired UTF-16, bytes that are neither UTF-8 nor CP932).
DecodedText decode_text(std::string_view bytes);

// The platform half: CP932 bytes as UTF-8; nothing when the bytes are not valid CP932.
std::optional<vault::WipedString> cp932_to_utf8(std::string_view bytes);

}  // namespace kiv::import_formats

#include "vault/import_formats/text_decoding.h"

#include <cstdint>
#include <string>

#include "base/text.h"
#include "vault/transfer/export_import.h"

namespace kiv::import_formats {

namespace {

constexpr std::string_view UTF8_BOM = "\xEF\xBB\xBF";
constexpr std::string_view UTF16LE_BOM = "\xFF\xFE";
constexpr std::string_view UTF16BE_BOM = "\xFE\xFF";

[[noreturn]] void unreadable(std::string_view why) {
    throw ImportError("文字コードを読み取れません（" + std::string(why) + "）");
}

// UTF-16 code units after the byte-order mark, as UTF-8.
void utf16_to_utf8(std::string_view units, bool big_endian, vault::WipedString& out) {
    if (units.size() % 2 != 0) unreadable("UTF-16 のファイルが途中で切れています");
    const auto unit_at = [&](std::size_t i) {
        const auto hi = static_cast<std::uint8_t>(units[big_endian ? i : i + 1]);
        const auto lo = static_cast<std::uint8_t>(units[big_endian ? i + 1 : i]);
        return static_cast<char32_t>(hi << 8 | lo);
    };
    out.reserve(units.size() / 2 * 3);  // every unit takes at most three bytes of UTF-8
    for (std::size_t i = 0; i < units.size(); i += 2) {
        char32_t cp = unit_at(i);
        if (cp >= 0xDC00 && cp <= 0xDFFF) unreadable("UTF-16 の対になっていない文字があります");
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            const char32_t low = i + 2 < units.size() ? unit_at(i + 2) : 0;
            if (low < 0xDC00 || low > 0xDFFF) unreadable("UTF-16 の対になっていない文字があります");
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        }
        text::append_utf8(cp, out);
    }
}

}  // namespace

DecodedText decode_text(std::string_view bytes) {
    DecodedText decoded;
    if (bytes.starts_with(UTF8_BOM)) {
        const std::string_view rest = bytes.substr(UTF8_BOM.size());
        if (!text::is_valid_utf8(rest)) unreadable("UTF-8 として正しくないバイトがあります");
        decoded.text.assign(rest.data(), rest.size());
        decoded.encoding = TextEncoding::utf8_bom;
    } else if (bytes.starts_with(UTF16LE_BOM) || bytes.starts_with(UTF16BE_BOM)) {
        const bool big_endian = bytes.starts_with(UTF16BE_BOM);
        utf16_to_utf8(bytes.substr(2), big_endian, decoded.text);
        decoded.encoding = big_endian ? TextEncoding::utf16be : TextEncoding::utf16le;
    } else {
        // Text with NUL bytes and no byte-order mark is most likely UTF-16 saved without one.
        if (bytes.find('\0') != std::string_view::npos)
            unreadable("NUL 文字が含まれています。UTF-16 なら BOM 付きで保存してください");
        if (text::is_valid_utf8(bytes)) {
            decoded.text.assign(bytes.data(), bytes.size());
            decoded.encoding = TextEncoding::utf8;
        } else if (std::optional<vault::WipedString> converted = cp932_to_utf8(bytes)) {
            decoded.text = std::move(*converted);
            vault::wipe(*converted);
            decoded.encoding = TextEncoding::cp932;
        } else {
            unreadable("UTF-8 でも Shift_JIS（CP932）でもありません");
        }
    }
    return decoded;
}

}  // namespace kiv::import_formats

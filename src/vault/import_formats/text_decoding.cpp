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
constexpr std::string_view UTF32LE_BOM{"\xFF\xFE\0\0", 4};
constexpr std::string_view UTF32BE_BOM{"\0\0\xFE\xFF", 4};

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

// UTF-32 code units after the byte-order mark, as UTF-8.
void utf32_to_utf8(std::string_view units, bool big_endian, vault::WipedString& out) {
    if (units.size() % 4 != 0) unreadable("UTF-32 のファイルが途中で切れています");
    out.reserve(units.size());  // every unit takes at most four bytes of UTF-8
    for (std::size_t i = 0; i < units.size(); i += 4) {
        char32_t cp = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const auto byte = static_cast<std::uint8_t>(units[i + (big_endian ? k : 3 - k)]);
            cp = cp << 8 | byte;
        }
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            unreadable("UTF-32 として正しくない文字があります");
        text::append_utf8(cp, out);
    }
}

bool is_ascii_letter(char32_t cp) {
    return (cp >= U'a' && cp <= U'z') || (cp >= U'A' && cp <= U'Z');
}

bool is_latin1_letter(char32_t cp) {
    return cp >= 0xC0 && cp <= 0xFF && cp != 0xD7 && cp != 0xF7;
}

// True when valid UTF-8 is unlikely text: every character beyond ASCII lies in U+0080 to U+00FF
// (what pairs of CP932's half-width katakana read as) and one of them is no letter inside a word
// of a Latin script ("café", "Müller"): a sign or control, a letter beside another such letter,
// or one without an ASCII letter on either side.
bool utf8_is_unlikely_text(std::string_view utf8) {
    bool unlikely = false;
    char32_t before = 0;
    std::size_t i = 0;
    while (i < utf8.size()) {
        const char32_t current = text::decode_one(utf8, i);
        if (current >= 0x80) {
            if (current > 0xFF) return false;
            std::size_t next = i;
            const char32_t after = next < utf8.size() ? text::decode_one(utf8, next) : 0;
            unlikely = unlikely || !is_latin1_letter(current) || before >= 0x80 || after >= 0x80 ||
                       (!is_ascii_letter(before) && !is_ascii_letter(after));
        }
        before = current;
    }
    return unlikely;
}

// True when the text holds kana or kanji (half-width katakana among them).
bool has_japanese(std::string_view utf8) {
    std::size_t i = 0;
    while (i < utf8.size()) {
        const char32_t cp = text::decode_one(utf8, i);
        if ((cp >= 0x3040 && cp <= 0x30FF) || (cp >= 0x3400 && cp <= 0x9FFF) ||
            (cp >= 0xFF66 && cp <= 0xFF9F)) {
            return true;
        }
    }
    return false;
}

void take_utf8(std::string_view bytes, DecodedText& decoded) {
    decoded.text.assign(bytes.data(), bytes.size());
    decoded.encoding = TextEncoding::utf8;
}

bool take_cp932(std::string_view bytes, DecodedText& decoded) {
    std::optional<vault::WipedString> converted = cp932_to_utf8(bytes);
    if (!converted) return false;
    decoded.text = std::move(*converted);
    vault::wipe(*converted);
    decoded.encoding = TextEncoding::cp932;
    return true;
}

// Bytes without a byte-order mark, in the encoding asked for or the one they most likely are.
void decode_unmarked(std::string_view bytes, std::optional<TextEncoding> as, DecodedText& decoded) {
    // Text with NUL bytes and no byte-order mark is most likely UTF-16 saved without one.
    if (bytes.find('\0') != std::string_view::npos)
        unreadable("NUL 文字が含まれています。UTF-16 なら BOM 付きで保存してください");
    if (as == TextEncoding::cp932) {
        if (!take_cp932(bytes, decoded))
            unreadable("Shift_JIS（CP932）として正しくないバイトがあります");
        return;
    }
    const bool utf8 = text::is_valid_utf8(bytes);
    if (as.has_value()) {
        if (!utf8) unreadable("UTF-8 として正しくないバイトがあります");
        take_utf8(bytes, decoded);
        return;
    }
    if (utf8) {
        if (utf8_is_unlikely_text(bytes) && take_cp932(bytes, decoded)) {
            if (has_japanese(std::string_view(decoded.text.data(), decoded.text.size()))) return;
            vault::wipe(decoded.text);
        }
        take_utf8(bytes, decoded);
    } else if (!take_cp932(bytes, decoded)) {
        unreadable("UTF-8 でも Shift_JIS（CP932）でもありません");
    }
}

// A mark repeated after the first (a file saved twice with one) is no part of the text.
void drop_repeated_marks(vault::WipedString& text) {
    std::size_t marks = 0;
    while (std::string_view(text).substr(marks).starts_with(UTF8_BOM))
        marks += UTF8_BOM.size();
    text.erase(0, marks);
}

}  // namespace

bool can_choose_encoding(TextEncoding encoding) {
    return encoding == TextEncoding::utf8 || encoding == TextEncoding::cp932;
}

DecodedText decode_text(std::string_view bytes, std::optional<TextEncoding> as) {
    DecodedText decoded;
    if (bytes.starts_with(UTF8_BOM)) {
        const std::string_view rest = bytes.substr(UTF8_BOM.size());
        if (!text::is_valid_utf8(rest)) unreadable("UTF-8 として正しくないバイトがあります");
        decoded.text.assign(rest.data(), rest.size());
        decoded.encoding = TextEncoding::utf8_bom;
    } else if (bytes.starts_with(UTF32LE_BOM) || bytes.starts_with(UTF32BE_BOM)) {
        // Before UTF-16: the little-endian mark of UTF-32 begins with that of UTF-16.
        const bool big_endian = bytes.starts_with(UTF32BE_BOM);
        utf32_to_utf8(bytes.substr(4), big_endian, decoded.text);
        decoded.encoding = big_endian ? TextEncoding::utf32be : TextEncoding::utf32le;
    } else if (bytes.starts_with(UTF16LE_BOM) || bytes.starts_with(UTF16BE_BOM)) {
        const bool big_endian = bytes.starts_with(UTF16BE_BOM);
        utf16_to_utf8(bytes.substr(2), big_endian, decoded.text);
        decoded.encoding = big_endian ? TextEncoding::utf16be : TextEncoding::utf16le;
    } else {
        decode_unmarked(bytes, as, decoded);
    }
    drop_repeated_marks(decoded.text);
    return decoded;
}

}  // namespace kiv::import_formats

/*
 * Converts between UTF-8 and the native form of a path. The path's character type picks the branch
 * at compile time: wide paths go through UTF-32 code points, narrow ones pass through byte for
 * byte.
 */
#include "vault/files/path_text.h"

#include <type_traits>

#include "base/text.h"

namespace kiv::files {
namespace {

[[maybe_unused]] std::wstring utf16_of(std::string_view utf8) {
    std::wstring out;
    out.reserve(utf8.size());
    for (const char32_t cp : text::to_u32(utf8)) {
        if (cp < 0x10000) {
            out.push_back(static_cast<wchar_t>(cp));
        } else {
            // U+1F600 gives v = 0xF600, so the high unit is 0xD83D and the low one 0xDE00.
            const char32_t v = cp - 0x10000;
            out.push_back(static_cast<wchar_t>(0xD800 + (v >> 10)));
            out.push_back(static_cast<wchar_t>(0xDC00 + (v & 0x3FF)));
        }
    }
    return out;
}

[[maybe_unused]] std::string utf8_of_utf16(std::wstring_view units) {
    std::u32string cps;
    cps.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char32_t u = static_cast<char16_t>(units[i]);
        // A high surrogate counts only with a low one right after it; the bound check keeps a high
        // one at the very end from reading past the text.
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < units.size()) {
            const char32_t low = static_cast<char16_t>(units[i + 1]);
            if (low >= 0xDC00 && low < 0xE000) {
                cps.push_back(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        cps.push_back(u >= 0xD800 && u < 0xE000 ? U'\uFFFD' : u);
    }
    return text::from_u32(cps);
}

// The native form of a path named by UTF-8 text: UTF-16 code units where paths hold those
// (Windows), else the bytes as they are.
template <typename Char>
std::basic_string<Char> native_of_utf8(std::string_view text) {
    // It has to be if constexpr: the branch not taken returns another string type and would not
    // compile.
    if constexpr (std::is_same_v<Char, wchar_t>) {
        return utf16_of(text);
    } else {
        return std::string(text);
    }
}

template <typename Char>
std::string utf8_of_native(const std::basic_string<Char>& native) {
    if constexpr (std::is_same_v<Char, wchar_t>) {
        return utf8_of_utf16(native);
    } else {
        return native;
    }
}

}  // namespace

std::filesystem::path path_from_utf8(std::string_view text) {
    return std::filesystem::path(native_of_utf8<std::filesystem::path::value_type>(text));
}

std::string utf8_of(const std::filesystem::path& path) {
    return utf8_of_native(path.native());
}

}  // namespace kiv::files

#include <windows.h>

#include <climits>
#include <string>

#include "vault/import_formats/text_decoding.h"

namespace kiv::import_formats {

namespace {

constexpr UINT CP932 = 932;

using WipedWide =
    std::basic_string<wchar_t, std::char_traits<wchar_t>, vault::WipingAllocator<wchar_t>>;

void wipe_wide(WipedWide& s) {
    if (s.capacity() > 0) OPENSSL_cleanse(s.data(), s.capacity() * sizeof(wchar_t));
    s.clear();
}

}  // namespace

std::optional<vault::WipedString> cp932_to_utf8(std::string_view bytes) {
    if (bytes.empty()) return vault::WipedString();
    if (bytes.size() > static_cast<std::size_t>(INT_MAX / 3)) return std::nullopt;
    const int in_size = static_cast<int>(bytes.size());
    const int wide_size =
        ::MultiByteToWideChar(CP932, MB_ERR_INVALID_CHARS, bytes.data(), in_size, nullptr, 0);
    if (wide_size <= 0) return std::nullopt;
    WipedWide wide(static_cast<std::size_t>(wide_size), L'\0');
    if (::MultiByteToWideChar(CP932, MB_ERR_INVALID_CHARS, bytes.data(), in_size, wide.data(),
                              wide_size) != wide_size) {
        wipe_wide(wide);
        return std::nullopt;
    }
    const int out_size =
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_size, nullptr, 0, nullptr, nullptr);
    if (out_size <= 0) {
        wipe_wide(wide);
        return std::nullopt;
    }
    std::optional<vault::WipedString> result(std::in_place, static_cast<std::size_t>(out_size),
                                             '\0');
    vault::WipedString& out = *result;
    const int written = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_size, out.data(),
                                              out_size, nullptr, nullptr);
    wipe_wide(wide);
    if (written != out_size) {
        vault::wipe(out);
        return std::nullopt;
    }
    return result;
}

}  // namespace kiv::import_formats

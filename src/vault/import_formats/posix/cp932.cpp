#include <iconv.h>

#include <cerrno>

#include "vault/import_formats/text_decoding.h"

namespace kiv::import_formats {

namespace {

// An iconv conversion descriptor that is closed when it goes.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(::iconv_open(to, from)) {}
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    ~Converter() {
        if (ok()) ::iconv_close(cd_);
    }
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return cd_; }

private:
    iconv_t cd_;
};

}  // namespace

std::optional<vault::WipedString> cp932_to_utf8(std::string_view bytes) {
    Converter converter("UTF-8", "CP932");
    if (!converter.ok()) return std::nullopt;
    // One CP932 byte (a half-width katakana) or two take at most three bytes of UTF-8.
    std::optional<vault::WipedString> result(std::in_place, bytes.size() * 3, '\0');
    vault::WipedString& out = *result;
    char* in = const_cast<char*>(bytes.data());
    std::size_t in_left = bytes.size();
    char* to = out.data();
    std::size_t to_left = out.size();
    const std::size_t converted = ::iconv(converter.get(), &in, &in_left, &to, &to_left);
    if (converted == static_cast<std::size_t>(-1) || in_left != 0 ||
        ::iconv(converter.get(), nullptr, nullptr, &to, &to_left) == static_cast<std::size_t>(-1)) {
        vault::wipe(out);
        return std::nullopt;
    }
    out.resize(out.size() - to_left);
    return result;
}

}  // namespace kiv::import_formats

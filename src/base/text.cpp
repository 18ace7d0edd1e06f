#include "base/text.h"

#include <QString>
#include <algorithm>
#include <type_traits>
#include <utility>

namespace kiv::text {
namespace {

QString to_qstring(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string to_std(const QString& s) {
    const QByteArray bytes = s.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// True when every byte is ASCII: such text is its own code points, and valid UTF-8.
bool is_ascii(std::string_view s) {
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Byte offset just past the first n code points.
std::size_t offset_of(std::string_view s, std::size_t n) {
    std::size_t i = 0;
    for (std::size_t k = 0; k < n && i < s.size(); ++k)
        decode_one(s, i);
    return i;
}

bool is_line_break(char32_t cp) {
    switch (cp) {
        case U'\n':
        case U'\r':
        case U'\v':
        case U'\f':
        case 0x1C:
        case 0x1D:
        case 0x1E:
        case 0x85:
        case 0x2028:
        case 0x2029:
            return true;
        default:
            return false;
    }
}

}  // namespace

char32_t decode_one(std::string_view s, std::size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int len = 0;
    char32_t cp = 0;
    char32_t min = 0;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2;
        cp = b0 & 0x1F;
        min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3;
        cp = b0 & 0x0F;
        min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4;
        cp = b0 & 0x07;
        min = 0x10000;
    } else {
        ++i;
        return U'\uFFFD';
    }
    if (i + len > s.size()) {
        ++i;
        return U'\uFFFD';
    }
    for (int k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return U'\uFFFD';
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return U'\uFFFD';
    }
    i += len;
    return cp;
}

std::string to_upper(std::string_view utf8) {
    return to_std(to_qstring(utf8).toUpper());
}

std::string to_lower(std::string_view utf8) {
    if (is_ascii(utf8)) {
        std::string out(utf8);
        for (char& c : out) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        return out;
    }
    return to_std(to_qstring(utf8).toLower());
}

std::string fold_compatible(std::string_view utf8) {
    if (is_ascii(utf8)) return std::string(utf8);
    return to_std(to_qstring(utf8).normalized(QString::NormalizationForm_KC));
}

bool is_valid_utf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::size_t start = i;
        const char32_t cp = decode_one(bytes, i);
        // A real U+FFFD takes three bytes; a decoding failure advances by one.
        if (cp == U'\uFFFD' && i - start != 3) return false;
    }
    return true;
}

std::size_t code_point_count(std::string_view utf8) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < utf8.size(); ++n)
        decode_one(utf8, i);
    return n;
}

std::string first_code_points(std::string_view utf8, std::size_t n) {
    return std::string(utf8.substr(0, offset_of(utf8, n)));
}

std::string last_code_points(std::string_view utf8, std::size_t n) {
    const std::size_t total = code_point_count(utf8);
    if (total <= n) return std::string(utf8);
    return std::string(utf8.substr(offset_of(utf8, total - n)));
}

std::u32string to_u32(std::string_view utf8) {
    std::u32string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();)
        out.push_back(decode_one(utf8, i));
    return out;
}

std::string from_u32(std::u32string_view cps) {
    std::string out;
    out.reserve(cps.size());
    for (char32_t cp : cps)
        append_utf8(cp, out);
    return out;
}

bool is_space(char32_t cp) {
    if (cp >= 0x09 && cp <= 0x0D) return true;
    if (cp >= 0x1C && cp <= 0x20) return true;
    switch (cp) {
        case 0x85:
        case 0xA0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000:
            return true;
        default:
            return cp >= 0x2000 && cp <= 0x200A;
    }
}

namespace {

// The bounds [first, last) of `chars` without white space at either end.
template <typename Text>
std::pair<std::size_t, std::size_t> unspaced_bounds(const Text& chars) {
    const auto space_at = [&chars](std::size_t i) {
        using Unit = std::make_unsigned_t<typename Text::value_type>;
        return is_space(static_cast<Unit>(chars[i]));
    };
    std::size_t b = 0;
    std::size_t e = chars.size();
    while (b < e && space_at(b))
        ++b;
    while (e > b && space_at(e - 1))
        --e;
    return {b, e};
}

}  // namespace

std::string trim(std::string_view utf8) {
    if (is_ascii(utf8)) {
        const auto [b, e] = unspaced_bounds(utf8);
        return std::string(utf8.substr(b, e - b));
    }
    const std::u32string cps = to_u32(utf8);
    const auto [b, e] = unspaced_bounds(cps);
    if (b == 0 && e == cps.size() && is_valid_utf8(utf8)) return std::string(utf8);
    return from_u32(std::u32string_view(cps).substr(b, e - b));
}

bool is_blank(std::string_view utf8) {
    for (std::size_t i = 0; i < utf8.size();) {
        if (!is_space(decode_one(utf8, i))) return false;
    }
    return true;
}

std::vector<std::string> split_lines(std::string_view utf8) {
    std::vector<std::string> lines;
    std::size_t line_start = 0;
    std::size_t i = 0;
    while (i < utf8.size()) {
        const std::size_t at = i;
        const char32_t cp = decode_one(utf8, i);
        if (!is_line_break(cp)) continue;
        lines.emplace_back(utf8.substr(line_start, at - line_start));
        if (cp == U'\r' && i < utf8.size() && utf8[i] == '\n') ++i;
        line_start = i;
    }
    if (line_start < utf8.size()) lines.emplace_back(utf8.substr(line_start));
    return lines;
}

namespace {
char ascii_lower_char(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
}  // namespace

std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = ascii_lower_char(c);
    return out;
}

bool equals_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ascii_lower_char(a[i]) != ascii_lower_char(b[i])) return false;
    }
    return true;
}

}  // namespace kiv::text

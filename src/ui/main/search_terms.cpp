#include "ui/main/search_terms.h"

#include "base/text.h"

namespace kiv::ui {

std::vector<std::string> search_terms(std::string_view text) {
    const std::u32string lowered = kiv::text::to_u32(kiv::text::to_lower(text));
    std::vector<std::string> terms;
    std::u32string piece;
    for (const char32_t cp : lowered) {
        // U+3000 is white space itself; the explicit test keeps the rule visible.
        if (cp == U'\u3000' || kiv::text::is_space(cp)) {
            if (!piece.empty()) terms.push_back(kiv::text::from_u32(piece));
            piece.clear();
        } else {
            piece.push_back(cp);
        }
    }
    if (!piece.empty()) terms.push_back(kiv::text::from_u32(piece));
    return terms;
}

bool matches_all_terms(std::string_view blob, const std::vector<std::string>& terms) {
    // Byte search is exact here: both sides are valid UTF-8, so a match can only start on a
    // code point boundary.
    for (const auto& term : terms) {
        if (blob.find(term) == std::string_view::npos) return false;
    }
    return true;
}

}  // namespace kiv::ui

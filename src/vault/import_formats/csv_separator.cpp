#include "vault/import_formats/csv_separator.h"

#include <array>
#include <cstddef>

namespace kiv::import_formats {

char separator_of(std::string_view text) {
    constexpr std::array<char, 3> CANDIDATES = {',', '\t', ';'};  // in the order ties go
    std::array<std::size_t, 3> counts{};
    bool quoted = false;
    for (const char c : text) {
        if (c == '"') {
            quoted = !quoted;  // a doubled quote inside quotes closes and opens again
        } else if (!quoted && (c == '\n' || c == '\r')) {
            break;
        } else if (!quoted) {
            for (std::size_t k = 0; k < CANDIDATES.size(); ++k)
                counts[k] += c == CANDIDATES[k] ? 1 : 0;
        }
    }
    std::size_t best = 0;
    for (std::size_t k = 1; k < CANDIDATES.size(); ++k) {
        if (counts[k] > counts[best]) best = k;
    }
    return CANDIDATES[best];
}

}  // namespace kiv::import_formats

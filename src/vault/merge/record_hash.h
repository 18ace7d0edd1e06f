#pragma once

// The hash of a whole entry record (its members' names, values and kinds, in order), taken from
// the record's own buffer: no text of the record is copied to be hashed. Equal records (Entry's
// operator==) hash alike.

#include <cstddef>
#include <functional>
#include <string_view>

#include "vault/model/entry.h"

namespace kiv::merge {

inline std::size_t hash_mix(std::size_t seed, std::size_t h) {
    return seed ^ (h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

inline std::size_t record_hash(const Entry& e) {
    std::size_t h = e.size();
    for (std::size_t i = 0; i < e.size(); ++i) {
        const Entry::Member m = e.member(i);
        h = hash_mix(h, std::hash<std::string_view>()(m.name));
        h = hash_mix(h, std::hash<std::string_view>()(m.value));
        h = hash_mix(h, static_cast<std::size_t>(m.kind));
    }
    return h;
}

}  // namespace kiv::merge

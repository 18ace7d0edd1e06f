#include "vault/merge/contents_distance.h"

#include <cstdint>
#include <unordered_map>

#include "vault/merge/record_hash.h"

namespace kiv::merge {
namespace {

// The records' hashes with their counts (a hash shared by two different records makes the
// distance smaller by at most their number: good enough to rank versions).
std::unordered_map<std::size_t, long> record_counts(const EntryList& entries) {
    std::unordered_map<std::size_t, long> counts;
    counts.reserve(entries.size());
    for (const Entry& entry : entries)
        ++counts[record_hash(entry)];
    return counts;
}

const Json* category_with_key(const Json& categories, const Json& key) {
    for (const Json& category : categories) {
        if (category.is_object() && category.value("key", Json()) == key) return &category;
    }
    return nullptr;
}

std::size_t category_distance(const Json& a, const Json& b) {
    std::size_t distance = 0;
    for (const Json& category : a) {
        const Json* other =
            category.is_object() ? category_with_key(b, category.value("key", Json())) : nullptr;
        if (other == nullptr || *other != category) ++distance;
    }
    for (const Json& category : b) {
        if (!category.is_object() || !category_with_key(a, category.value("key", Json()))) {
            ++distance;
        }
    }
    return distance;
}

}  // namespace

std::size_t distance(const ContentsView& a, const ContentsView& b) {
    std::unordered_map<std::size_t, long> counts = record_counts(a.entries);
    std::size_t unmatched_b = 0;
    for (const Entry& entry : b.entries) {
        const auto it = counts.find(record_hash(entry));
        if (it != counts.end() && it->second > 0) {
            --it->second;
        } else {
            ++unmatched_b;
        }
    }
    std::size_t unmatched_a = 0;
    for (const auto& [hash, count] : counts)
        unmatched_a += static_cast<std::size_t>(count);
    return unmatched_a + unmatched_b + category_distance(a.categories, b.categories);
}

}  // namespace kiv::merge

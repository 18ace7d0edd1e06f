#include "vault/merge/contents_distance.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "vault/wipe.h"

namespace kiv::merge {
namespace {

// The records' hashes with their counts (a hash shared by two different records makes the
// distance smaller by at most their number: good enough to rank versions).
std::unordered_map<std::size_t, long> record_counts(const EntryList& entries) {
    std::unordered_map<std::size_t, long> counts;
    counts.reserve(entries.size());
    std::string scratch;
    for (const Entry& entry : entries) {
        scratch.clear();
        entry.append_compact(scratch);
        ++counts[std::hash<std::string_view>{}(scratch)];
    }
    vault::wipe(scratch);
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
    std::string scratch;
    for (const Entry& entry : b.entries) {
        scratch.clear();
        entry.append_compact(scratch);
        const auto it = counts.find(std::hash<std::string_view>{}(scratch));
        if (it != counts.end() && it->second > 0) {
            --it->second;
        } else {
            ++unmatched_b;
        }
    }
    vault::wipe(scratch);
    std::size_t unmatched_a = 0;
    for (const auto& [hash, count] : counts)
        unmatched_a += static_cast<std::size_t>(count);
    return unmatched_a + unmatched_b + category_distance(a.categories, b.categories);
}

}  // namespace kiv::merge

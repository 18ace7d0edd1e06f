#include "vault/merge/removed_records.h"

#include <unordered_map>

#include "vault/merge/record_hash.h"

namespace kiv::merge {
namespace {

const Json* category_with_key(const Json& categories, const Json& key) {
    for (const Json& category : categories) {
        if (category.is_object() && category.value("key", Json()) == key) return &category;
    }
    return nullptr;
}

}  // namespace

std::size_t removed_records(const ContentsView& from, const ContentsView& to) {
    // The records' hashes with their counts (a hash shared by two different records can hide a
    // change between them; the equality check below tells them apart).
    std::unordered_multimap<std::size_t, const Entry*> held;
    held.reserve(to.entries.size());
    for (const Entry& entry : to.entries)
        held.emplace(record_hash(entry), &entry);
    std::size_t removed = 0;
    for (const Entry& entry : from.entries) {
        auto [it, end] = held.equal_range(record_hash(entry));
        while (it != end && !(*it->second == entry))
            ++it;
        if (it == end) {
            ++removed;
        } else {
            held.erase(it);
        }
    }
    for (const Json& category : from.categories) {
        const Json* kept = category.is_object()
                               ? category_with_key(to.categories, category.value("key", Json()))
                               : nullptr;
        if (kept == nullptr || *kept != category) ++removed;
    }
    return removed;
}

}  // namespace kiv::merge

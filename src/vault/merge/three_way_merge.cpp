#include "vault/merge/three_way_merge.h"

namespace kiv::merge {

MergeResult three_way(const ContentsView& base, const ContentsView& mine,
                      const ContentsView& other) {
    (void)base;
    (void)other;
    return MergeResult{mine.entries, mine.categories, {}};
}

bool same_contents(const ContentsView& a, const ContentsView& b) {
    return a.entries == b.entries && a.categories == b.categories;
}

}  // namespace kiv::merge

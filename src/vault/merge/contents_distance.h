#pragma once

// How far apart two versions of a vault's contents are: the number of entries of either that the
// other does not hold as they are (equal records paired one to one), plus the categories (by key)
// that are missing on one side or differ. Zero for equal contents. Used to find, among the
// versions a store read or wrote, the one another copy most likely grew from.

#include <cstddef>

#include "vault/merge/three_way_merge.h"

namespace kiv::merge {

std::size_t distance(const ContentsView& a, const ContentsView& b);

}  // namespace kiv::merge

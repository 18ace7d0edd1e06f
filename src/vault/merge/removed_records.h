#pragma once

// What going from one version of a vault's contents to another takes away: the entries of the
// first that the second does not hold as they are (equal records paired one to one; a changed
// record counts, since its earlier form is gone), and its categories (by key) that the second
// lacks or holds otherwise. Zero when the second only adds.

#include <cstddef>

#include "vault/merge/three_way_merge.h"

namespace kiv::merge {

std::size_t removed_records(const ContentsView& from, const ContentsView& to);

}  // namespace kiv::merge

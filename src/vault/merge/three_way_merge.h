#pragma once

// The three-way merge of two versions of a vault's contents (entries and categories) against the
// version both grew from: this store's own (`mine`), the one another copy of the vault file holds
// (`other`), and the version this store last read or wrote (`base`). Pure functions over records:
// no file, no key, no clock.
//
// Entries have no ids, so an entry is followed from the base into a version by its content:
//  1. an entry of the base that the version holds unchanged (the same members, in the same order,
//     with the same values) is that entry, unchanged; equal records are paired one to one, in
//     their order;
//  2. of the base entries left, one is the same entry as a version's left entry of the same
//     category, title (`site`) and user: changed in place (the first such one, in order);
//  3. when after that exactly one base entry and exactly one entry of the version are left, they
//     are the same entry (its only candidate), changed;
//  4. a base entry still left was deleted in that version; a version's entry still left was added.
// (The category of an entry without the member is "other", as everywhere in the program.)
// The merged list then follows these rules, entry by entry:
//
//   mine        other        merged
//   unchanged   unchanged    the entry
//   unchanged   changed      other's version
//   changed     unchanged    mine
//   changed     changed      mine when both are equal; else mine, and right after it other's
//                            version with the twin suffix after its title
//   unchanged   deleted      gone
//   deleted     unchanged    gone
//   changed     deleted      mine (a change is never lost to a deletion)
//   deleted     changed      other's version
//   deleted     deleted      gone
//   added       -            kept
//   -           added        kept
// What the other side brings that mine does not hold (an entry it added, its version of an entry
// mine deleted) and that equals an entry mine added or changed is kept once, mine's in its place:
// both sides made the same entry, whether or not their ways of getting there were told apart.
// Each entry of mine stands for one such entry of the other side.
//
// Order: mine's entries in mine's order, each with other's conflicting version right after it;
// then other's versions of entries mine deleted but other changed, then other's added entries,
// both in other's order. But when mine holds the base's entries in the base's order with its
// added ones after them all, and the other side does not (it reordered, or put an added entry
// before one of the base's), the other's order leads: the merged versions in the other's order
// (a conflict's two right where the other holds it), then what only mine holds (its added
// entries, its changes of entries the other deleted), in mine's order. So a side that changed
// nothing gets the other's contents exactly, in both directions.
//
// Categories merge the same way, by `key` (records compared whole; a record without a text key
// is followed by its whole record). A key both sides changed differently keeps mine's record, and
// a key both sides added keeps mine's record, once. A category deleted on one side stays when the
// other side changed it or when a merged entry still belongs to it; one deleted on both sides
// stays (as the base held it) only when a merged entry belongs to it. The order follows the rule
// for entries: mine's categories in mine's order; then the ones mine deleted that stay, in the
// other's order; then the ones only the other side added, in its order; unless mine kept the
// base's order and the other did not, when the other's order leads and what only mine holds
// follows. Categories deleted on both sides that stay go last, in the base's order.

#include <cstddef>
#include <string>
#include <string_view>

#include "vault/model/entry.h"
#include "vault/model/json_text.h"

namespace kiv::merge {

// Appended to the title of the other copy's version of an entry both sides changed differently,
// when the computer that made it has no name.
inline constexpr std::string_view CONFLICT_SUFFIX = " (他のパソコン)";

// The suffix of the other copy's version of an entry, after the computer that made it:
// " (DESKTOP-A)"; CONFLICT_SUFFIX for a computer without a name.
std::string twin_suffix(std::string_view computer_name);

// One version's contents, borrowed.
struct ContentsView {
    const EntryList& entries;
    const Json& categories;
};

// What the merge took over from the other side.
struct MergeCounts {
    std::size_t added = 0;            // entries the other side added (and mine did not)
    std::size_t changed = 0;          // entries the other side changed (mine unchanged or deleted)
    std::size_t deleted = 0;          // entries the other side deleted (mine unchanged)
    std::size_t conflicts = 0;        // entries both changed differently: both versions kept
    bool categories_changed = false;  // the merged categories differ from mine
    bool any() const { return added + changed + deleted + conflicts > 0 || categories_changed; }
};

struct MergeResult {
    EntryList entries;
    Json categories = Json::array();
    MergeCounts counts;
};

MergeResult three_way(const ContentsView& base, const ContentsView& mine, const ContentsView& other,
                      std::string_view twin_suffix = CONFLICT_SUFFIX);

// The same entries in the same order and the same categories.
bool same_contents(const ContentsView& a, const ContentsView& b);

}  // namespace kiv::merge

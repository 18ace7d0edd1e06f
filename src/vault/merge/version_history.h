#pragma once

// Where a saved version of the vault came from. Every write of the vault file is a version with
// an id of its own; its encrypted payload carries that id, the ids of the versions it grew from
// (newest first, a bounded list) and a stamp of each of the two ways into the data key (the
// master password's wrapping and the recovery code's). With them a store that meets another
// copy of the file knows exactly which version both grew from, and merges against that one;
// and it merges the two key wrappings by the same ancestry, so that an older key set never
// comes back.
//
// Payload member (after "entries" and "categories"):
//   "version": {"id": "…", "seq": 12, "pc": "DESKTOP-A",
//               "ancestors": [["…", 11], ["…", 10], …],
//               "master": ["<fingerprint>", <ms>], "recovery": ["<fingerprint>" or "", <ms>]}
// `seq` is one more than the highest of the versions it grew from; `pc` names the computer that
// wrote it; a key stamp is a fingerprint of the key members and when they were set (ms since
// the epoch, by the writer's clock).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vault/model/json_text.h"

namespace kiv::merge {

// How many ancestors a version carries (about 24 bytes each in the payload): two PCs that stay
// apart for longer than this many saves have no common version any more and merge without
// deletions, keeping both forms of an entry either changed.
inline constexpr std::size_t MAX_ANCESTORS = 1000;

inline constexpr const char* VERSION_MEMBER = "version";

struct VersionRef {
    std::string id;
    long long seq = 0;
    bool operator==(const VersionRef&) const = default;
};

// One of the two ways into the data key.
struct KeyStamp {
    std::string key;       // fingerprint of the members; "" for no recovery code
    long long set_ms = 0;  // when they were set; 0 when not known
    bool operator==(const KeyStamp&) const = default;
};

struct VersionInfo {
    VersionRef self;
    std::string pc;
    std::vector<VersionRef> ancestors;  // newest first, at most MAX_ANCESTORS
    KeyStamp master;
    KeyStamp recovery;

    // The version itself and its ancestors, newest first.
    std::vector<VersionRef> lineage() const;
    bool includes(std::string_view id) const;
};

Json version_to_json(const VersionInfo& v);
// Appends the compact JSON text of version_to_json(v) (the same bytes), without building it.
void append_version_json(const VersionInfo& v, std::string& out);
// Nothing when the member is not of the shape version_to_json writes.
std::optional<VersionInfo> version_from_json(const Json& member);

// A new random id.
std::string new_version_id();
// The id of the merge of two versions against a base: the same on every PC that merges the same
// two versions against the same base, so that two PCs merging at once write one version.
std::string merged_version_id(std::string_view a, std::string_view b, std::string_view base);
// The id of a vault file written before versions were kept: taken from its encrypted contents,
// so every PC that read that file names it alike.
std::string id_of_unversioned(std::string_view entries_token);

// The fingerprint of a key wrapping's members (salt as raw bytes); "" when `wrapped` is empty.
std::string key_fingerprint(std::string_view salt, std::string_view hash, std::string_view wrapped);

// A new version `id` written on `pc` that grows from the versions of `lineage` (its seq one more
// than their highest; at most MAX_ANCESTORS of them kept). Its key stamps are left to the caller.
VersionInfo grown_from(std::string id, const std::vector<VersionRef>& lineage, std::string pc);

// The union of lineages, newest first (higher seq first, then by id), each id once, bounded.
std::vector<VersionRef> merge_lineages(const std::vector<VersionRef>& a,
                                       const std::vector<VersionRef>& b);
// The highest seq in a lineage (0 for none).
long long top_seq(const std::vector<VersionRef>& lineage);

// Which of two key stamps a merge keeps: the one that changed (was set, even to the same
// members) since `base`; when both changed (or no base is known), the later one, on a tie the
// greater fingerprint when a base is known and mine otherwise. Answers true for the other side's.
bool take_other_key(const KeyStamp* base, const KeyStamp& mine, const KeyStamp& other);

}  // namespace kiv::merge

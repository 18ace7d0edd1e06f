/*
 * Writes, reads and compares the version records by which two copies of a vault find their common
 * origin. A lineage, either one version's own or two joined by merge_lineages, goes into
 * grown_from, which numbers the new version above all of them and keeps a bounded list of
 * ancestors. Random ids name ordinary versions; digests of the inputs name merges and unversioned
 * files, so equal inputs give equal ids on any computer. Nothing here holds state, and a record
 * that fails a check is refused whole.
 */
#include "vault/merge/version_history.h"

#include <algorithm>
#include <unordered_set>

#include "vault/crypto/crypto.h"

namespace kiv::merge {

namespace {

// Sixteen digits are 64 bits: 8 random bytes, or the first 8 of the 32 digest bytes. Another
// length would change the derived ids and fingerprints, which then no longer match the ones
// already stored.
constexpr std::size_t ID_HEX = 16;

// Each byte adds two digits, so an odd limit is overshot by one and the final resize cuts it: with
// max_chars 3, two bytes give 4 digits, then 3.
std::string hex_of(std::string_view bytes, std::size_t max_chars) {
    static constexpr char HEX[] = "0123456789abcdef";
    std::string out;
    for (const char c : bytes) {
        if (out.size() >= max_chars) break;
        // Where char is signed, a byte of 0x80 or more would shift to a negative index into HEX
        // without this cast.
        const auto byte = static_cast<unsigned char>(c);
        out.push_back(HEX[byte >> 4]);
        out.push_back(HEX[byte & 0x0f]);
    }
    out.resize(std::min(out.size(), max_chars));
    return out;
}

std::string digest_hex(std::string_view bytes) {
    const auto digest = crypto::sha256(bytes);
    return hex_of(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()),
                  ID_HEX);
}

// Each piece with its length ahead of it: no two lists of pieces hash alike by their joins.
void append_piece(std::string& out, std::string_view piece) {
    // The pieces "ab" and "c" become "2:ab1:c", while "a" and "bc" become "1:a2:bc".
    out += std::to_string(piece.size());
    out += ':';
    out += piece;
}

// Falling back to the id gives versions of equal seq a fixed order, so a merged lineage comes out
// the same whichever side is passed first.
bool newer(const VersionRef& a, const VersionRef& b) {
    return a.seq != b.seq ? a.seq > b.seq : a.id > b.id;
}

Json stamp_to_json(const KeyStamp& s) {
    return Json::array({s.key, s.set_ms});
}

std::optional<KeyStamp> stamp_from_json(const Json& j) {
    if (!j.is_array() || j.size() != 2 || !j[0].is_string() || !j[1].is_number_integer()) {
        return std::nullopt;
    }
    return KeyStamp{j[0].get<std::string>(), j[1].get<long long>()};
}

std::optional<VersionRef> ref_from_json(const Json& j) {
    if (!j.is_array() || j.size() != 2 || !j[0].is_string() || !j[1].is_number_integer()) {
        return std::nullopt;
    }
    VersionRef ref{j[0].get<std::string>(), j[1].get<long long>()};
    // A version must have an id to be compared by; a key stamp may have an empty text, which
    // stands for no recovery code, so stamp_from_json lets it through.
    if (ref.id.empty()) return std::nullopt;
    return ref;
}

}  // namespace

std::vector<VersionRef> VersionInfo::lineage() const {
    std::vector<VersionRef> out;
    out.reserve(ancestors.size() + 1);
    out.push_back(self);
    out.insert(out.end(), ancestors.begin(), ancestors.end());
    return out;
}

// Compares ids only; the seq plays no part. A version counts as including itself.
bool VersionInfo::includes(std::string_view id) const {
    if (self.id == id) return true;
    return std::any_of(ancestors.begin(), ancestors.end(),
                       [&](const VersionRef& r) { return r.id == id; });
}

Json version_to_json(const VersionInfo& v) {
    Json ancestors = Json::array();
    for (const VersionRef& r : v.ancestors)
        ancestors.push_back(Json::array({r.id, r.seq}));
    Json out = Json::object();
    out["id"] = v.self.id;
    out["seq"] = v.self.seq;
    out["pc"] = v.pc;
    out["ancestors"] = std::move(ancestors);
    out["master"] = stamp_to_json(v.master);
    out["recovery"] = stamp_to_json(v.recovery);
    return out;
}

// Member order and the spaces after commas and colons are spelled out by hand, so a member added
// to version_to_json must be added here too, in the same place, or the two texts differ.
void append_version_json(const VersionInfo& v, std::string& out) {
    const auto stamp = [&out](const KeyStamp& k) {
        out += '[';
        json_text::append_text(k.key, out);
        out += ", ";
        out += std::to_string(k.set_ms);
        out += ']';
    };
    // An ancestor with a 16-digit id and a four-digit seq takes exactly 28 characters, separator
    // included. Longer ones still fit, since the string grows as needed.
    out.reserve(out.size() + 128 + v.ancestors.size() * 28);
    out += "{\"id\": ";
    json_text::append_text(v.self.id, out);
    out += ", \"seq\": ";
    out += std::to_string(v.self.seq);
    out += ", \"pc\": ";
    json_text::append_text(v.pc, out);
    out += ", \"ancestors\": [";
    for (std::size_t i = 0; i < v.ancestors.size(); ++i) {
        if (i > 0) out += ", ";
        out += '[';
        json_text::append_text(v.ancestors[i].id, out);
        out += ", ";
        out += std::to_string(v.ancestors[i].seq);
        out += ']';
    }
    out += "], \"master\": ";
    stamp(v.master);
    out += ", \"recovery\": ";
    stamp(v.recovery);
    out += '}';
}

// Looks up every member before reading one, and builds the result only from values of the right
// type. Members with other names are ignored.
std::optional<VersionInfo> version_from_json(const Json& member) {
    if (!member.is_object()) return std::nullopt;
    const auto id = member.find("id");
    const auto seq = member.find("seq");
    const auto pc = member.find("pc");
    const auto ancestors = member.find("ancestors");
    const auto master = member.find("master");
    const auto recovery = member.find("recovery");
    const auto end = member.end();
    if (id == end || seq == end || pc == end || ancestors == end || master == end ||
        recovery == end) {
        return std::nullopt;
    }
    if (!id->is_string() || id->get_ref<const std::string&>().empty() ||
        !seq->is_number_integer() || !pc->is_string() || !ancestors->is_array()) {
        return std::nullopt;
    }
    VersionInfo v;
    v.self = {id->get<std::string>(), seq->get<long long>()};
    v.pc = pc->get<std::string>();
    for (const Json& a : *ancestors) {
        std::optional<VersionRef> ref = ref_from_json(a);
        if (!ref) return std::nullopt;
        // Ancestors past the limit are dropped but still checked, so a malformed one at the end
        // refuses the record too. As the list is newest first, the oldest are lost.
        if (v.ancestors.size() < MAX_ANCESTORS) v.ancestors.push_back(std::move(*ref));
    }
    std::optional<KeyStamp> m = stamp_from_json(*master);
    std::optional<KeyStamp> r = stamp_from_json(*recovery);
    if (!m || !r) return std::nullopt;
    v.master = std::move(*m);
    v.recovery = std::move(*r);
    return v;
}

std::string new_version_id() {
    return hex_of(crypto::random_bytes(ID_HEX / 2), ID_HEX);
}

// Sorting the two ids makes the sides interchangeable: ("b", "a", "c") and ("a", "b", "c") both
// hash "merge:1:a1:b1:c". The base keeps its own place, so another base gives another id.
std::string merged_version_id(std::string_view a, std::string_view b, std::string_view base) {
    std::string text = "merge:";
    append_piece(text, std::min(a, b));
    append_piece(text, std::max(a, b));
    append_piece(text, base);
    return digest_hex(text);
}

std::string id_of_unversioned(std::string_view entries_token) {
    // The leading word keeps these hashes apart from those of merges and keys. A single piece
    // follows it, so no length is needed.
    std::string text = "unversioned:";
    text += entries_token;
    return digest_hex(text);
}

std::string key_fingerprint(std::string_view salt, std::string_view hash,
                            std::string_view wrapped) {
    if (wrapped.empty()) return {};
    std::string text = "key:";
    append_piece(text, salt);
    append_piece(text, hash);
    append_piece(text, wrapped);
    return digest_hex(text);
}

// Expects the lineage newest first, because the cut keeps its front. A full lineage of 1001 (a
// version and its 1000 ancestors) loses its oldest. An empty one gives seq 1.
VersionInfo grown_from(std::string id, const std::vector<VersionRef>& lineage, std::string pc) {
    VersionInfo v;
    v.self = {std::move(id), top_seq(lineage) + 1};
    v.pc = std::move(pc);
    v.ancestors.assign(lineage.begin(), lineage.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                              lineage.size(), MAX_ANCESTORS)));
    return v;
}

// Sorting before removing duplicates means that an id found with two seqs keeps the higher. From
// x5, y4 and z5, y4 comes z5, x5, y4.
std::vector<VersionRef> merge_lineages(const std::vector<VersionRef>& a,
                                       const std::vector<VersionRef>& b) {
    std::vector<VersionRef> all;
    all.reserve(a.size() + b.size());
    all.insert(all.end(), a.begin(), a.end());
    all.insert(all.end(), b.begin(), b.end());
    std::sort(all.begin(), all.end(), newer);
    std::vector<VersionRef> out;
    std::unordered_set<std::string> seen;
    for (VersionRef& r : all) {
        // One more than MAX_ANCESTORS, as in lineage(): room for a version and its full list of
        // ancestors.
        if (out.size() == MAX_ANCESTORS + 1) break;
        // The set takes its own copy of the id before r is moved away; holding views into r would
        // leave them dangling.
        if (seen.insert(r.id).second) out.push_back(std::move(r));
    }
    return out;
}

long long top_seq(const std::vector<VersionRef>& lineage) {
    long long top = 0;
    for (const VersionRef& r : lineage)
        top = std::max(top, r.seq);
    return top;
}

// With base and mine at A/100 and other at B/200, the other is taken. If mine was set again at
// 300, both differ from the base and the later time keeps mine. An unknown time of 0 loses to any
// positive one.
bool take_other_key(const KeyStamp* base, const KeyStamp& mine, const KeyStamp& other) {
    if (other == mine) return false;
    if (base != nullptr) {
        // Set again counts as a change, even to members of the same fingerprint.
        if (other == *base) return false;  // only mine changed
        if (mine == *base) return true;    // only the other changed
    }
    if (other.set_ms != mine.set_ms) return other.set_ms > mine.set_ms;
    // With a base, both computers compare the same two fingerprints and settle on the same stamp,
    // whichever side each calls mine.
    return base != nullptr && other.key > mine.key;
}

}  // namespace kiv::merge

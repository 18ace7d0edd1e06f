#include "vault/merge/three_way_merge.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "vault/merge/record_hash.h"
#include "vault/model/wipe.h"

namespace kiv::merge {

namespace {

constexpr std::size_t NONE = std::numeric_limits<std::size_t>::max();

// An entry without the member belongs to "other", as everywhere else in the program.
std::string_view category_of(const Entry& e) {
    const auto m = e.find("category");
    return m ? e.text_ref("category") : std::string_view("other");
}

// Records hashed and compared whole, through pointers: no record is copied to be looked up.
struct RecordHash {
    std::size_t operator()(const Entry* e) const { return record_hash(*e); }
};
struct RecordEqual {
    bool operator()(const Entry* a, const Entry* b) const { return *a == *b; }
};

// What names an entry when its record changed: category, title and user.
struct Identity {
    std::string_view category, site, user;
    explicit Identity(const Entry& e)
        : category(category_of(e)), site(e.text_ref("site")), user(e.text_ref("user")) {}
    friend bool operator==(const Identity&, const Identity&) = default;
};
struct IdentityHash {
    std::size_t operator()(const Identity& k) const {
        const std::hash<std::string_view> h;
        return hash_mix(hash_mix(h(k.category), h(k.site)), h(k.user));
    }
};

// Positions filed under keys, each key's positions kept in the order they were filed; take()
// hands out a key's first position not yet taken. Linear in the positions filed.
template <class Key, class Hash, class Equal = std::equal_to<Key>>
class Queues {
public:
    explicit Queues(std::size_t positions) : next_(positions, NONE) { heads_.reserve(positions); }

    void file(const Key& key, std::size_t pos) {
        auto [it, fresh] = heads_.try_emplace(key, Ends{pos, pos});
        if (!fresh) {
            if (it->second.first == NONE) {
                it->second = {pos, pos};
            } else {
                next_[it->second.last] = pos;
                it->second.last = pos;
            }
        }
    }
    std::size_t take(const Key& key) {
        const auto it = heads_.find(key);
        if (it == heads_.end() || it->second.first == NONE) return NONE;
        const std::size_t pos = it->second.first;
        it->second.first = next_[pos];
        return pos;
    }

private:
    struct Ends {
        std::size_t first, last;
    };
    std::unordered_map<Key, Ends, Hash, Equal> heads_;
    std::vector<std::size_t> next_;
};

enum class State : std::uint8_t { unchanged, changed, deleted };

// How the entries (or categories) of one version follow from the base's.
struct Tracking {
    std::vector<std::size_t> version_of_base;  // NONE: deleted
    std::vector<std::size_t> base_of_version;  // NONE: added
    std::vector<State> state;                  // per base entry

    // The version holds the records it took from the base in the base's order, and its added
    // ones after all of them.
    bool keeps_base_order() const {
        std::size_t last = 0;
        bool any = false, added = false;
        for (const std::size_t b : base_of_version) {
            if (b == NONE) {
                added = true;
            } else {
                if (added || (any && b < last)) return false;
                last = b;
                any = true;
            }
        }
        return true;
    }
};

Tracking track(const EntryList& base, const EntryList& version) {
    Tracking t;
    t.version_of_base.assign(base.size(), NONE);
    t.base_of_version.assign(version.size(), NONE);
    t.state.assign(base.size(), State::deleted);
    const auto pair = [&t](std::size_t b, std::size_t v, State s) {
        t.version_of_base[b] = v;
        t.base_of_version[v] = b;
        t.state[b] = s;
    };

    // 1. Unchanged records, equal ones paired in their order.
    {
        Queues<const Entry*, RecordHash, RecordEqual> same(version.size());
        for (std::size_t v = 0; v < version.size(); ++v)
            same.file(&version[v], v);
        for (std::size_t b = 0; b < base.size(); ++b) {
            const std::size_t v = same.take(&base[b]);
            if (v != NONE) pair(b, v, State::unchanged);
        }
    }
    // 2. Changed in place: the same category, title and user.
    std::size_t base_left = 0, version_left = 0;
    {
        Queues<Identity, IdentityHash> named(version.size());
        for (std::size_t v = 0; v < version.size(); ++v) {
            if (t.base_of_version[v] == NONE) named.file(Identity(version[v]), v);
        }
        for (std::size_t b = 0; b < base.size(); ++b) {
            if (t.version_of_base[b] != NONE) continue;
            const std::size_t v = named.take(Identity(base[b]));
            if (v != NONE) {
                pair(b, v, State::changed);
            } else {
                ++base_left;
            }
        }
        for (const std::size_t b : t.base_of_version)
            version_left += b == NONE ? 1 : 0;
    }
    // 3. One left on each side: the only candidate.
    if (base_left == 1 && version_left == 1) {
        std::size_t b = 0, v = 0;
        while (t.version_of_base[b] != NONE)
            ++b;
        while (t.base_of_version[v] != NONE)
            ++v;
        pair(b, v, State::changed);
    }
    // 4. What is left stays deleted (base) or added (version).
    return t;
}

Entry with_conflict_suffix(const Entry& e, std::string_view suffix) {
    Entry out = e;
    std::string title(e.text_ref("site"));
    title += suffix;
    out.set_text("site", title);
    vault::wipe(title);
    return out;
}

// The merged entry list, built in one pass over the version whose order it follows.
class EntryMerge {
public:
    EntryMerge(const ContentsView& base, const ContentsView& mine, const ContentsView& other,
               std::string_view twin_suffix)
        : suffix_(twin_suffix),
          base_(base.entries),
          mine_(mine.entries),
          other_(other.entries),
          m_(track(base_, mine_)),
          o_(track(base_, other_)),
          mine_taken_(mine_.size(), false),
          other_repeats_(other_.size(), NONE) {
        match_repeats();
    }

    void run(MergeResult& out) {
        out.entries.reserve(mine_.size() + other_.size() / 16 + 8);
        if (m_.keeps_base_order() && !o_.keeps_base_order()) {
            in_others_order(out);
        } else {
            in_mine_order(out);
        }
        drop_extra_copies(out.entries);
        count(out.counts);
        out.counts.conflicts += keep_held_entries(out.entries);
    }

private:
    // An entry both sides still hold in some form (category, title and user) never goes
    // altogether: when each side removed the form the other kept (two forms of it, after a merge
    // without a common version, met a restore), mine's form stays and the other's follows as its
    // twin. Answers how many twins that made.
    std::size_t keep_held_entries(EntryList& entries) const {
        // Room for all that may follow, so that the views into the records stay valid.
        entries.reserve(entries.size() + mine_.size() + other_.size());
        std::unordered_set<Identity, IdentityHash> held, in_other, restored;
        held.reserve(entries.size());
        for (const Entry& e : entries)
            held.insert(Identity(e));
        bool any = false;
        for (const Entry& e : mine_) {
            if (held.count(Identity(e)) == 0) {
                any = true;
                break;
            }
        }
        if (!any) return 0;  // the common case: every form of mine is still there
        in_other.reserve(other_.size());
        for (const Entry& e : other_)
            in_other.insert(Identity(e));
        for (const Entry& e : mine_) {
            const Identity id(e);
            if (held.count(id) != 0 || in_other.count(id) == 0) continue;
            if (std::find(entries.begin(), entries.end(), e) == entries.end()) entries.push_back(e);
            restored.insert(id);
        }
        std::size_t twins = 0;
        for (const Entry& e : other_) {
            if (restored.count(Identity(e)) == 0) continue;
            if (std::find(mine_.begin(), mine_.end(), e) != mine_.end()) continue;
            Entry twin = with_conflict_suffix(e, suffix_);
            if (std::find(entries.begin(), entries.end(), twin) != entries.end()) continue;
            entries.push_back(std::move(twin));
            ++twins;
        }
        return twins;
    }

    // A record is never held more often than the side holding it most often holds it: two
    // merges that met the same conflict each made its twin, and both twins came along.
    void drop_extra_copies(EntryList& entries) const {
        // The common case: no record repeats in the merged list.
        {
            std::unordered_set<const Entry*, RecordHash, RecordEqual> seen_once;
            seen_once.reserve(entries.size());
            bool repeats = false;
            for (const Entry& e : entries) {
                if (!seen_once.insert(&e).second) {
                    repeats = true;
                    break;
                }
            }
            if (!repeats) return;
        }
        std::unordered_map<const Entry*, std::size_t, RecordHash, RecordEqual> allowed;
        const auto most = [&](const EntryList& side) {
            std::unordered_map<const Entry*, std::size_t, RecordHash, RecordEqual> held;
            for (const Entry& e : side)
                ++held[&e];
            for (const auto& [record, n] : held) {
                std::size_t& a = allowed[record];
                a = std::max(a, n);
            }
        };
        most(mine_);
        most(other_);
        std::unordered_map<const Entry*, std::size_t, RecordHash, RecordEqual> seen;
        bool any_extra = false;
        std::vector<bool> keep(entries.size(), true);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const auto it = allowed.find(&entries[i]);
            const std::size_t limit = it == allowed.end() ? 1 : it->second;
            if (++seen[&entries[i]] > limit) {
                keep[i] = false;
                any_extra = true;
            }
        }
        if (!any_extra) return;
        EntryList kept;
        kept.reserve(entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (keep[i]) kept.push_back(std::move(entries[i]));
        }
        entries.swap(kept);
    }

    // What the other side brings that mine does not know (its added entries, its changes of
    // entries mine deleted) and that equals an entry mine added or changed: kept once.
    void match_repeats() {
        Queues<const Entry*, RecordHash, RecordEqual> mine_new(mine_.size());
        for (std::size_t m = 0; m < mine_.size(); ++m) {
            const std::size_t b = m_.base_of_version[m];
            if (b == NONE || m_.state[b] == State::changed) mine_new.file(&mine_[m], m);
        }
        for (std::size_t o = 0; o < other_.size(); ++o) {
            const std::size_t b = o_.base_of_version[o];
            const bool brought =
                b == NONE || (o_.state[b] == State::changed && m_.state[b] == State::deleted);
            if (brought) other_repeats_[o] = mine_new.take(&other_[o]);
        }
    }

    bool conflicting(std::size_t b) const {
        return m_.state[b] == State::changed && o_.state[b] == State::changed &&
               !(mine_[m_.version_of_base[b]] == other_[o_.version_of_base[b]]);
    }

    void take_mine(std::size_t m, EntryList& out) {
        if (mine_taken_[m]) return;
        mine_taken_[m] = true;
        out.push_back(mine_[m]);
        const std::size_t b = m_.base_of_version[m];
        if (b != NONE && conflicting(b)) {
            Entry twin = with_conflict_suffix(other_[o_.version_of_base[b]], suffix_);
            // One twin per record (drop_extra_copies keeps it once beside one an earlier merge
            // made).
            const bool placed = std::find(twins_.begin(), twins_.end(), twin) != twins_.end();
            if (!placed) {
                twins_.push_back(twin);
                out.push_back(std::move(twin));
            }
        }
    }

    // An entry of mine's list, in its place.
    void mine_entry(std::size_t m, EntryList& out) {
        const std::size_t b = m_.base_of_version[m];
        if (b == NONE || m_.state[b] == State::changed) return take_mine(m, out);
        switch (o_.state[b]) {
            case State::unchanged:
                return take_mine(m, out);
            case State::changed:
                mine_taken_[m] = true;
                out.push_back(other_[o_.version_of_base[b]]);
                return;
            case State::deleted:
                mine_taken_[m] = true;
                return;
        }
    }

    // An entry of other's list, in its place.
    void other_entry(std::size_t o, EntryList& out) {
        if (other_repeats_[o] != NONE) return take_mine(other_repeats_[o], out);
        const std::size_t b = o_.base_of_version[o];
        if (b == NONE) return out.push_back(other_[o]);
        switch (m_.state[b]) {
            case State::unchanged:
                mine_taken_[m_.version_of_base[b]] = true;
                out.push_back(other_[o]);
                return;
            case State::changed:
                return take_mine(m_.version_of_base[b], out);
            case State::deleted:
                if (o_.state[b] == State::changed) out.push_back(other_[o]);
                return;
        }
    }

    void in_mine_order(MergeResult& out) {
        for (std::size_t m = 0; m < mine_.size(); ++m)
            mine_entry(m, out.entries);
        for (std::size_t o = 0; o < other_.size(); ++o) {
            const std::size_t b = o_.base_of_version[o];
            if (b != NONE && other_repeats_[o] == NONE && m_.state[b] == State::deleted &&
                o_.state[b] == State::changed)
                out.entries.push_back(other_[o]);
        }
        for (std::size_t o = 0; o < other_.size(); ++o) {
            if (o_.base_of_version[o] == NONE && other_repeats_[o] == NONE)
                out.entries.push_back(other_[o]);
        }
    }

    // Mine holds the base's order and the other side changed it: the other's order, then what
    // only mine holds, in mine's order.
    void in_others_order(MergeResult& out) {
        for (std::size_t o = 0; o < other_.size(); ++o)
            other_entry(o, out.entries);
        for (std::size_t m = 0; m < mine_.size(); ++m) {
            if (mine_taken_[m]) continue;
            const std::size_t b = m_.base_of_version[m];
            // Left here: mine's added entries and its changes of entries the other side deleted
            // (an unchanged one that is left was deleted there).
            if (b == NONE || m_.state[b] == State::changed) take_mine(m, out.entries);
        }
    }

    void count(MergeCounts& c) const {
        for (std::size_t b = 0; b < base_.size(); ++b) {
            const State mine = m_.state[b], other = o_.state[b];
            if (other == State::changed && mine != State::changed) {
                if (other_repeats_[o_.version_of_base[b]] == NONE) ++c.changed;
            } else if (other == State::deleted && mine == State::unchanged) {
                ++c.deleted;
            } else if (conflicting(b)) {
                ++c.conflicts;
            }
        }
        for (std::size_t o = 0; o < other_.size(); ++o) {
            if (o_.base_of_version[o] == NONE && other_repeats_[o] == NONE) ++c.added;
        }
    }

    std::string_view suffix_;
    const EntryList& base_;
    const EntryList& mine_;
    const EntryList& other_;
    const Tracking m_;
    const Tracking o_;
    std::vector<Entry> twins_;                // the twins placed (a conflict or two per merge)
    std::vector<bool> mine_taken_;            // placed already (or dropped, for a deletion)
    std::vector<std::size_t> other_repeats_;  // the entry of mine it repeats, or NONE
};

// --- categories ---

// A category is followed by its key; a record without a text key only by its whole record.
std::string category_key(const Json& record) {
    std::string key;
    if (record.is_object()) {
        const auto it = record.find("key");
        if (it != record.end() && it->is_string()) {
            key.push_back('k');
            key.append(it->get_ref<const std::string&>());
            return key;
        }
    }
    key.push_back('r');
    key.append(json_text::dump_compact(record));
    return key;
}

// Categories are followed the same way, by key.
using CategoryTracking = Tracking;

const Json::array_t& records(const Json& list) {
    static const Json::array_t none;
    return list.is_array() ? list.get_ref<const Json::array_t&>() : none;
}

CategoryTracking track_categories(const Json::array_t& base, const Json::array_t& version) {
    CategoryTracking t;
    t.version_of_base.assign(base.size(), NONE);
    t.base_of_version.assign(version.size(), NONE);
    t.state.assign(base.size(), State::deleted);
    Queues<std::string, std::hash<std::string>> keys(version.size());
    for (std::size_t v = 0; v < version.size(); ++v)
        keys.file(category_key(version[v]), v);
    for (std::size_t b = 0; b < base.size(); ++b) {
        const std::size_t v = keys.take(category_key(base[b]));
        if (v == NONE) continue;
        t.version_of_base[b] = v;
        t.base_of_version[v] = b;
        t.state[b] = base[b] == version[v] ? State::unchanged : State::changed;
    }
    return t;
}

class CategoryMerge {
public:
    CategoryMerge(const Json& base, const Json& mine, const Json& other, const EntryList& merged)
        : base_(records(base)),
          mine_(records(mine)),
          other_(records(other)),
          m_(track_categories(base_, mine_)),
          o_(track_categories(base_, other_)),
          base_taken_(base_.size(), false),
          mine_taken_(mine_.size(), false),
          other_taken_(other_.size(), false) {
        for (const Entry& e : merged)
            in_use_.insert(category_of(e));
        // Both sides added the key: mine's record, once.
        Queues<std::string, std::hash<std::string>> added(mine_.size());
        for (std::size_t m = 0; m < mine_.size(); ++m) {
            if (m_.base_of_version[m] == NONE) added.file(category_key(mine_[m]), m);
        }
        twin_of_other_.assign(other_.size(), NONE);
        for (std::size_t o = 0; o < other_.size(); ++o) {
            if (o_.base_of_version[o] == NONE)
                twin_of_other_[o] = added.take(category_key(other_[o]));
        }
    }

    Json run() {
        Json out = Json::array();
        auto& list = out.get_ref<Json::array_t&>();
        if (m_.keeps_base_order() && !o_.keeps_base_order()) {
            for (std::size_t o = 0; o < other_.size(); ++o)
                other_category(o, list);
            for (std::size_t m = 0; m < mine_.size(); ++m)
                mine_category(m, list);
        } else {
            for (std::size_t m = 0; m < mine_.size(); ++m)
                mine_category(m, list);
            for (std::size_t o = 0; o < other_.size(); ++o) {
                if (o_.base_of_version[o] != NONE) other_category(o, list);
            }
            for (std::size_t o = 0; o < other_.size(); ++o) {
                if (o_.base_of_version[o] == NONE) other_category(o, list);
            }
        }
        // Deleted on both sides, yet a merged entry still belongs to it.
        for (std::size_t b = 0; b < base_.size(); ++b) {
            if (m_.state[b] == State::deleted && o_.state[b] == State::deleted)
                keep_deleted(b, base_[b], list);
        }
        return out;
    }

private:
    bool used(const Json& record) const {
        if (!record.is_object()) return false;
        const auto it = record.find("key");
        return it != record.end() && it->is_string() &&
               in_use_.count(std::string_view(it->get_ref<const std::string&>())) > 0;
    }

    void keep_deleted(std::size_t b, const Json& record, Json::array_t& out) {
        if (base_taken_[b] || !used(record)) return;
        base_taken_[b] = true;
        out.push_back(record);
    }

    void mine_category(std::size_t m, Json::array_t& out) {
        if (mine_taken_[m]) return;
        mine_taken_[m] = true;
        const std::size_t b = m_.base_of_version[m];
        if (b == NONE || m_.state[b] == State::changed) return out.push_back(mine_[m]);
        switch (o_.state[b]) {
            case State::unchanged:
                return out.push_back(mine_[m]);
            case State::changed:
                other_taken_[o_.version_of_base[b]] = true;
                return out.push_back(other_[o_.version_of_base[b]]);
            case State::deleted:
                return keep_deleted(b, mine_[m], out);
        }
    }

    void other_category(std::size_t o, Json::array_t& out) {
        if (other_taken_[o]) return;
        other_taken_[o] = true;
        const std::size_t b = o_.base_of_version[o];
        if (b == NONE) {
            if (twin_of_other_[o] != NONE) return mine_category(twin_of_other_[o], out);
            return out.push_back(other_[o]);
        }
        const std::size_t m = m_.version_of_base[b];
        switch (m_.state[b]) {
            case State::unchanged:
            case State::changed:
                return mine_category(m, out);
            case State::deleted:
                if (o_.state[b] == State::changed) return out.push_back(other_[o]);
                return keep_deleted(b, other_[o], out);
        }
    }

    const Json::array_t& base_;
    const Json::array_t& mine_;
    const Json::array_t& other_;
    const CategoryTracking m_;
    const CategoryTracking o_;
    std::vector<bool> base_taken_, mine_taken_, other_taken_;
    std::vector<std::size_t> twin_of_other_;
    std::unordered_set<std::string_view> in_use_;  // categories of the merged entries
};

}  // namespace

std::string twin_suffix(std::string_view computer_name) {
    std::string name;
    // One line of visible text: what a sync client or a system calls a computer is not trusted to
    // be plain.
    for (const char c : computer_name) {
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) name.push_back(c);
    }
    if (name.empty()) return std::string(CONFLICT_SUFFIX);
    return " (" + name + ")";
}

MergeResult three_way(const ContentsView& base, const ContentsView& mine, const ContentsView& other,
                      std::string_view twin_suffix) {
    MergeResult out;
    EntryMerge(base, mine, other, twin_suffix).run(out);
    out.categories =
        CategoryMerge(base.categories, mine.categories, other.categories, out.entries).run();
    out.counts.categories_changed = out.categories != mine.categories;
    return out;
}

bool same_contents(const ContentsView& a, const ContentsView& b) {
    return a.entries == b.entries && a.categories == b.categories;
}

}  // namespace kiv::merge

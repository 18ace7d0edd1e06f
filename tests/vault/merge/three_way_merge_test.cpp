#include "vault/merge/three_way_merge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace kiv::merge {
namespace {

// A login record; `category` "-" leaves the member out.
Entry rec(const std::string& site, const std::string& user, const std::string& password,
          const std::string& category = "web") {
    Json e = Json::object();
    if (category != "-") e["category"] = category;
    e["site"] = site;
    e["user"] = user;
    e["password"] = password;
    e["updated"] = "2027-01-02 10:00";
    return Entry::from_json(e);
}

Entry suffixed(const Entry& e) {
    Entry out = e;
    out.set_text("site", std::string(e.text_ref("site")) + std::string(CONFLICT_SUFFIX));
    return out;
}

std::string listing(const EntryList& list) {
    std::string out;
    for (const Entry& e : list) {
        out += std::string(e.text_ref("category")) + "/" + std::string(e.text_ref("site")) + "/" +
               std::string(e.text_ref("user")) + "/" + std::string(e.text_ref("password")) + "  ";
    }
    return out;
}

struct Counts {
    std::size_t added, changed, deleted, conflicts;
};

struct MergeCase {
    const char* name;
    EntryList base, mine, other, merged;
    Counts counts;
};

TEST(MergeEntries, OutcomeTable) {
    const Entry a = rec("a.example", "ann", "pa"), b = rec("b.example", "bob", "pb"),
                c = rec("c.example", "cid", "pc");
    const Entry a_mine = rec("a.example", "ann", "pa-mine");
    const Entry a_other = rec("a.example", "ann", "pa-other");
    const Entry b_mine = rec("b.example", "bob", "pb-mine");
    const Entry b_retitled = rec("bee.example", "bob", "pb");
    const Entry c_retitled = rec("sea.example", "cid", "pc");
    const Entry a_retitled = rec("ay.example", "ann", "pa");
    const Entry n1 = rec("new1.example", "nia", "p1"), n2 = rec("new2.example", "ned", "p2"),
                n3 = rec("new3.example", "noa", "p3");
    const Entry bare_a = rec("a.example", "ann", "pa", "-"),
                bare_b = rec("b.example", "bob", "pb", "-");
    const Entry other_a = rec("a.example", "ann", "pa2", "other");
    const Entry other_b = rec("b.example", "bob", "pb2", "other");

    const MergeCase cases[] = {
        {"nothing changed", {a, b}, {a, b}, {a, b}, {a, b}, {0, 0, 0, 0}},
        {"other changed the password: same category, title and user",
         {a, b, c},
         {a, b, c},
         {a, b_mine, c},
         {a, b_mine, c},
         {0, 1, 0, 0}},
        {"mine changed, other unchanged", {a, b}, {a_mine, b}, {a, b}, {a_mine, b}, {0, 0, 0, 0}},
        {"both changed alike", {a, b}, {a_mine, b}, {a_mine, b}, {a_mine, b}, {0, 0, 0, 0}},
        {"both changed differently: other's right after mine's, with the suffix",
         {a, b},
         {a_mine, b},
         {a_other, b},
         {a_mine, suffixed(a_other), b},
         {0, 0, 0, 1}},
        {"the only candidate: other retitled what mine changed",
         {a, b, c},
         {a, b_mine, c},
         {a, b_retitled, c},
         {a, b_mine, suffixed(b_retitled), c},
         {0, 0, 0, 1}},
        {"two retitled: no only candidate, deleted and added",
         {a, b, c},
         {a, b_mine, c},
         {a, b_retitled, c_retitled},
         {a, b_mine, b_retitled, c_retitled},
         {2, 0, 1, 0}},
        {"two equal entries in the base, the second edited",
         {a, a, b},
         {a, a, b},
         {a, a_other, b},
         {a, a_other, b},
         {0, 1, 0, 0}},
        {"no category member counts as \"other\"",
         {bare_a, bare_b},
         {bare_a, bare_b},
         {other_a, other_b},
         {other_a, other_b},
         {0, 2, 0, 0}},
        {"other deleted, mine unchanged", {a, b}, {a, b}, {b}, {b}, {0, 0, 1, 0}},
        {"mine deleted, other unchanged", {a, b}, {b}, {a, b}, {b}, {0, 0, 0, 0}},
        {"both deleted", {a, b, c}, {a, c}, {a, c}, {a, c}, {0, 0, 0, 0}},
        {"changed vs deleted keeps the change",
         {a, b},
         {a_mine, b},
         {b},
         {a_mine, b},
         {0, 0, 0, 0}},
        {"deleted vs changed: other's version after mine's entries",
         {a, b},
         {b},
         {a_other, b},
         {b, a_other},
         {0, 1, 0, 0}},
        {"both added the same entry: kept once", {a}, {a, n1}, {a, n1}, {a, n1}, {0, 0, 0, 0}},
        {"both added different entries", {a}, {a, n1}, {a, n2}, {a, n1, n2}, {1, 0, 0, 0}},
        {"order: mine's, then other's changes of mine's deletions, then other's additions",
         {a, b, c},
         {a, c, n1, n3},
         {a, b_mine, c, n2},
         {a, c, n1, n3, b_mine, n2},
         {1, 1, 0, 0}},
        {"order: other put its addition first, mine in the base's order",
         {a, b},
         {a, b, n1},
         {n2, a, b},
         {n2, a, b, n1},
         {1, 0, 0, 0}},
        {"order: other reordered a conflict, mine's pair stays together",
         {a, b},
         {a_mine, b},
         {b, a_other},
         {b, a_mine, suffixed(a_other)},
         {0, 0, 0, 1}},
        {"order: mine reordered, mine's order leads",
         {a, b},
         {b, a},
         {n2, a, b},
         {b, a, n2},
         {1, 0, 0, 0}},
        {"the same retitle told apart differently on each side: kept once",
         {a, b, c},
         {a_retitled, b, c},
         {a_retitled, b},
         {a_retitled, b},
         {0, 0, 1, 0}},
        {"other's change of mine's deletion equals mine's addition: kept once",
         {a, b, c},
         {b, a_retitled, n1},
         {a_retitled, b, c},
         {b, a_retitled, n1},
         {0, 0, 0, 0}},
    };
    const Json cats = Json::array();
    for (const auto& c : cases) {
        const MergeResult r = three_way({c.base, cats}, {c.mine, cats}, {c.other, cats});
        EXPECT_EQ(listing(r.entries), listing(c.merged)) << c.name;
        EXPECT_TRUE(r.entries == c.merged) << c.name;
        EXPECT_EQ(r.counts.added, c.counts.added) << c.name;
        EXPECT_EQ(r.counts.changed, c.counts.changed) << c.name;
        EXPECT_EQ(r.counts.deleted, c.counts.deleted) << c.name;
        EXPECT_EQ(r.counts.conflicts, c.counts.conflicts) << c.name;
        EXPECT_FALSE(r.counts.categories_changed) << c.name;
    }
}

// --- categories ---

Json cat(const std::string& key, const std::string& label, const std::string& icon = "📁") {
    return Json{{"key", key}, {"label", label}, {"icon", icon}, {"color", "#2196f3"}};
}

std::string keys_of(const Json& cats) {
    std::string out;
    for (const Json& c : cats)
        out += c["key"].get<std::string>() + ":" + c["label"].get<std::string>() + " ";
    return out;
}

struct CategoryCase {
    const char* name;
    Json base, mine, other;
    EntryList mine_entries;  // the entries of all three versions
    Json merged;
};

TEST(MergeCategories, Table) {
    const Json w = cat("web", "Web"), m = cat("mail", "メール"), o = cat("other", "その他");
    const Json w_mine = cat("web", "ウェブ"), w_other = cat("web", "Web", "🌐");
    const Json m_mine = cat("mail", "メール便"), m_other = cat("mail", "Mail");
    const Json x = cat("c_0000000001", "趣味"), y = cat("c_0000000002", "仕事");
    const EntryList none;
    const EntryList in_mail = {rec("m.example", "u", "p", "mail")};

    const CategoryCase cases[] = {
        {"nothing changed", {w, m, o}, {w, m, o}, {w, m, o}, none, {w, m, o}},
        {"other renamed", {w, m, o}, {w, m, o}, {w, m_other, o}, none, {w, m_other, o}},
        {"both changed one key differently: mine's record",
         {w, m, o},
         {w_mine, m, o},
         {w_other, m, o},
         none,
         {w_mine, m, o}},
        {"each changed another key",
         {w, m, o},
         {w_mine, m, o},
         {w, m_other, o},
         none,
         {w_mine, m_other, o}},
        {"other added: last", {w, o}, {w, o, x}, {w, o, y}, none, {w, o, x, y}},
        {"both added the same key: once, mine's record",
         {w, o},
         {w, o, x},
         {w, o, cat("c_0000000001", "ほか")},
         none,
         {w, o, x}},
        {"other deleted, mine unchanged", {w, m, o}, {w, m, o}, {w, o}, none, {w, o}},
        {"mine deleted, other unchanged", {w, m, o}, {w, o}, {w, m, o}, none, {w, o}},
        {"other deleted what mine renamed: kept",
         {w, m, o},
         {w, m_mine, o},
         {w, o},
         none,
         {w, m_mine, o}},
        {"mine deleted what other renamed: kept after mine's",
         {w, m, o},
         {w, o},
         {w, m_other, o},
         none,
         {w, o, m_other}},
        {"other deleted a category a merged entry uses: kept",
         {w, m, o},
         {w, m, o},
         {w, o},
         in_mail,
         {w, m, o}},
        {"both deleted a category a merged entry uses: kept last",
         {w, m, o},
         {w, o},
         {w, o},
         in_mail,
         {w, o, m}},
        {"other reordered, mine did not: other's order",
         {w, m, o},
         {w, m, o},
         {o, w, m},
         none,
         {o, w, m}},
        {"other moved its addition up: other's order, then mine's addition",
         {w, o},
         {w, o, x},
         {w, y, o},
         none,
         {w, y, o, x}},
        {"both reordered: mine's order", {w, m, o}, {m, w, o}, {o, w, m}, none, {m, w, o}},
    };
    for (const auto& c : cases) {
        const MergeResult r = three_way({c.mine_entries, c.base}, {c.mine_entries, c.mine},
                                        {c.mine_entries, c.other});
        EXPECT_EQ(keys_of(r.categories), keys_of(c.merged)) << c.name;
        EXPECT_EQ(r.categories, c.merged) << c.name;
        EXPECT_EQ(r.counts.categories_changed, c.merged != c.mine) << c.name;
    }
}

// --- random rounds ---

struct Version {
    EntryList entries;
    Json categories;
    std::vector<Entry> made;      // records this side added or changed
    std::vector<bool> untouched;  // per base entry
    std::vector<bool> deleted;    // per base entry
};

constexpr std::size_t ADDED = static_cast<std::size_t>(-1);

class RandomVault {
public:
    explicit RandomVault(unsigned seed) : rng_(seed) {}

    std::string password() {
        std::string s;
        for (int i = 0; i < 8; ++i)
            s += static_cast<char>('a' + pick(26));
        return s;
    }
    std::size_t pick(std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_);
    }
    bool chance(int percent) { return pick(100) < static_cast<std::size_t>(percent); }

    Version make_base(std::size_t n) {
        Version v;
        v.categories = Json::array({cat("web", "Web"), cat("mail", "メール"), cat("card", "カード"),
                                    cat("other", "その他")});
        for (std::size_t i = 0; i < n; ++i) {
            static const char* const kCats[] = {"web", "mail", "card", "other", "-"};
            v.entries.push_back(rec("s" + std::to_string(i) + ".example",
                                    "u" + std::to_string(pick(4)), password(), kCats[pick(5)]));
        }
        return v;
    }

    // Random edits of the base: changed passwords, titles, notes, deletions, additions (mostly at
    // the end, sometimes in between), categories added, renamed, deleted or moved.
    Version edit(const Version& base, const std::string& side, bool shared_addition) {
        Version v;
        std::vector<std::size_t> origin;  // per entry of v: its base entry, or ADDED
        v.deleted.assign(base.entries.size(), false);
        for (std::size_t i = 0; i < base.entries.size(); ++i) {
            Entry e = base.entries[i];
            const std::size_t roll = pick(100);
            if (roll < 70) {
            } else if (roll < 80) {
                e.set_text("password", side + password());
            } else if (roll < 85) {
                e.set_text("site", std::string(e.text_ref("site")) + "-" + side);
            } else if (roll < 90) {
                e.set_text("note", side + " " + password());
            } else {
                v.deleted[i] = true;
                continue;
            }
            v.entries.push_back(std::move(e));
            origin.push_back(i);
        }
        const std::size_t additions = pick(4);
        for (std::size_t k = 0; k < additions; ++k) {
            const bool in_between = chance(20) && !v.entries.empty();
            const std::size_t at = in_between ? pick(v.entries.size()) : v.entries.size();
            v.entries.insert(v.entries.begin() + static_cast<long>(at),
                             rec(side + std::to_string(k) + ".example", "new", password()));
            origin.insert(origin.begin() + static_cast<long>(at), ADDED);
        }
        if (shared_addition) {
            v.entries.push_back(rec("both.example", "new", "same"));
            origin.push_back(ADDED);
        }
        v.categories = base.categories;
        edit_categories(v, side);
        v.untouched.assign(base.entries.size(), false);
        for (std::size_t k = 0; k < v.entries.size(); ++k) {
            if (origin[k] != ADDED && v.entries[k] == base.entries[origin[k]]) {
                v.untouched[origin[k]] = true;
            } else {
                v.made.push_back(v.entries[k]);
            }
        }
        return v;
    }

private:
    void edit_categories(Version& v, const std::string& side) {
        auto& cats = v.categories;
        if (chance(20)) cats.push_back(cat("c_" + side, side));
        if (chance(20)) cats[pick(cats.size())]["label"] = side + " label";
        if (chance(20) && cats.size() > 1) {
            const std::size_t i = pick(cats.size() - 1);
            std::swap(cats[i], cats[i + 1]);
        }
        if (chance(15)) {
            // Deleting a category moves its entries, as the store does.
            const std::size_t i = pick(cats.size());
            const std::string key = cats[i]["key"];
            if (key != "other") {
                cats.erase(cats.begin() + static_cast<long>(i));
                for (Entry& e : v.entries) {
                    if (e.text_ref("category") == key) e.set_text("category", "other");
                }
            }
        }
    }

    std::mt19937 rng_;
};

bool holds(const EntryList& list, const Entry& e) {
    return std::find(list.begin(), list.end(), e) != list.end();
}

TEST(MergeEntries, RandomRoundsKeepEveryChangeAndConverge) {
    for (unsigned seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        RandomVault random(seed);
        const Version base = random.make_base(30);
        const bool shared = random.chance(20);
        const Version mine = random.edit(base, "m", shared);
        const Version other = random.edit(base, "o", shared);
        const ContentsView b{base.entries, base.categories};
        const ContentsView m{mine.entries, mine.categories};
        const ContentsView o{other.entries, other.categories};

        const MergeResult r = three_way(b, m, o);
        for (const Entry& e : mine.made)
            EXPECT_TRUE(holds(r.entries, e)) << listing({e});
        for (const Entry& e : other.made)
            EXPECT_TRUE(holds(r.entries, e) || holds(r.entries, suffixed(e))) << listing({e});
        for (std::size_t i = 0; i < base.entries.size(); ++i) {
            const Entry& e = base.entries[i];
            if (mine.untouched[i] && other.untouched[i]) {
                EXPECT_TRUE(holds(r.entries, e));
            }
            if ((mine.untouched[i] && other.deleted[i]) ||
                (other.untouched[i] && mine.deleted[i])) {
                EXPECT_FALSE(holds(r.entries, e)) << listing({e});
            }
        }
        // Every merged entry belongs to a merged category.
        for (const Entry& e : r.entries) {
            const std::string key = e.find("category") ? e.text("category") : "other";
            EXPECT_TRUE(std::any_of(r.categories.begin(), r.categories.end(), [&](const Json& c) {
                return c["key"] == key;
            })) << key;
        }

        const MergeResult unchanged_other = three_way(b, m, b);
        EXPECT_TRUE(same_contents({unchanged_other.entries, unchanged_other.categories}, m))
            << listing(unchanged_other.entries) << "\n"
            << listing(mine.entries);
        EXPECT_FALSE(unchanged_other.counts.any());
        const MergeResult unchanged_mine = three_way(b, b, o);
        EXPECT_TRUE(same_contents({unchanged_mine.entries, unchanged_mine.categories}, o))
            << listing(unchanged_mine.entries) << "\n"
            << listing(other.entries);
    }
}

}  // namespace
}  // namespace kiv::merge

namespace kiv::merge {
namespace {

// Two forms of one entry after a merge without a common version (the same category, title and
// user, two passwords), and the ways the two sides can part with them.
TEST(MergeEntries, AnEntryBothSidesHoldInSomeFormNeverGoesAltogether) {
    const Entry old_form = rec("a.example", "ann", "p-old");
    const Entry new_form = rec("a.example", "ann", "p-new");
    const Entry twin_of_new = suffixed(new_form);
    const EntryList base{old_form, new_form};
    struct Case {
        const char* name;
        EntryList mine, other, merged;
    } cases[] = {
        // Each side removed the form the other kept: mine's form, the other's as its twin.
        {"each kept one form", {old_form}, {new_form}, {old_form, twin_of_new}},
        // One side removed a form, the other kept both: that form goes, as any deletion.
        {"one form removed", {old_form}, {old_form, new_form}, {old_form}},
        // Both removed every form: gone.
        {"both removed all", {}, {}, {}},
    };
    for (const Case& c : cases) {
        const Json none = Json::array();
        const MergeResult r = three_way({base, none}, {c.mine, none}, {c.other, none});
        EXPECT_EQ(listing(r.entries), listing(c.merged)) << c.name;
    }
}

// Two merges that each met the same conflict made the same twin: the next merge holds it once,
// and no record more often than either side holds it.
TEST(MergeEntries, ARecordIsNeverHeldMoreOftenThanEitherSideHoldsIt) {
    const Entry a = rec("a.example", "ann", "pa"), a_mine = rec("a.example", "ann", "pa-mine");
    const Entry a_other = rec("a.example", "ann", "pa-other"), twin = suffixed(a_other);
    const Entry same = rec("b.example", "bob", "pb");
    const Json none = Json::array();
    // Mine holds the conflict's twin already (an earlier merge made it); the other side still
    // holds its form: the conflict makes the twin again, but it is kept once.
    const MergeResult r = three_way({EntryList{a}, none}, {EntryList{a_mine, twin}, none},
                                    {EntryList{a_other}, none});
    EXPECT_EQ(listing(r.entries), listing(EntryList{a_mine, twin}));
    // A record both sides hold twice stays twice.
    const MergeResult twice = three_way({EntryList{}, none}, {EntryList{same, same}, none},
                                        {EntryList{same, same}, none});
    EXPECT_EQ(twice.entries.size(), 2U);
}

}  // namespace
}  // namespace kiv::merge

// Two PCs sharing one vault through a synced folder: each has its own copy of the vault file and
// its own unlocked store; the sync client copies a saved file over the other PC's copy (or, when
// both changed at once, leaves it beside the file as a conflict copy). Whatever the order of the
// changes and the syncs, both PCs end with the same contents and no change is lost.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/data_file.h"
#include "support/test_env.h"
#include "vault/fake_clock.h"
#include "vault/files/atomic_file.h"
#include "vault/merge/three_way_merge.h"
#include "vault/model/default_categories.h"
#include "vault/store/backups.h"
#include "vault/store/password_store.h"
#include "vault/vault_test_helpers.h"

namespace kiv {
namespace {
namespace fs = std::filesystem;

Json login_record(const std::string& site, const std::string& password) {
    return Json{{"category", "web"},    {"site", site}, {"user", "u"},
                {"password", password}, {"note", ""},   {"updated", "2026-12-01 10:00"}};
}

Json start_payload() {
    Json entries = Json::array();
    for (const char* site : {"e1", "e2", "e3", "e4"})
        entries.push_back(login_record(site, std::string("p") + site));
    return Json{{"entries", entries}, {"categories", Json::array()}};
}

std::optional<std::size_t> index_of(const PasswordStore& store, const std::string& site) {
    for (std::size_t i = 0; i < store.entries().size(); ++i) {
        if (store.entries()[i].text("site") == site) return i;
    }
    return std::nullopt;
}

// One PC: its folder (the synced one, as this PC sees it) and its store.
struct Pc {
    fs::path file;
    PasswordStore store;
};

// A change one PC makes; a change to an entry this PC no longer has does nothing.
using Change = std::function<void(PasswordStore&)>;

Change add(const std::string& site, const std::string& password) {
    return [=](PasswordStore& s) { s.upsert_entry(std::nullopt, login_record(site, password)); };
}
Change edit(const std::string& site, const std::string& password) {
    return [=](PasswordStore& s) {
        if (const auto i = index_of(s, site)) {
            Json record = s.entries()[*i].to_json();
            record["password"] = password;
            s.upsert_entry(*i, record);
        }
    };
}
Change remove(const std::string& site) {
    return [=](PasswordStore& s) {
        if (const auto i = index_of(s, site)) s.delete_entry(*i);
    };
}
Change add_category(const std::string& label) {
    return [=](PasswordStore& s) { s.add_category(label); };
}

class TwoPcs {
public:
    TwoPcs() {
        a_.file = dir_ / "a" / "kiv_passwords.dat";
        b_.file = dir_ / "b" / "kiv_passwords.dat";
        fs::create_directories(a_.file.parent_path());
        fs::create_directories(b_.file.parent_path());
        const std::string bytes = json_text::dump_compact(test::format2_vault(start_payload()));
        files::write_atomic(a_.file, bytes);
        files::write_atomic(b_.file, bytes);
        a_.store.set_computer_name("PC-A");
        b_.store.set_computer_name("PC-B");
        for (Pc* pc : {&a_, &b_}) {
            app::DATA_FILE = pc->file;
            EXPECT_TRUE(pc->store.login(test::VaultKeys::get().master));
        }
    }
    ~TwoPcs() { app::DATA_FILE = previous_; }

    Pc& a() { return a_; }
    Pc& b() { return b_; }
    Pc& other(Pc& pc) { return &pc == &a_ ? b_ : a_; }

    void change(Pc& pc, const Change& c) {
        app::DATA_FILE = pc.file;
        c(pc.store);
        clock_.advance(std::chrono::seconds(1));
    }
    // The sync client brings `from`'s file over the other PC's.
    void sync(Pc& from) { files::write_atomic(other(from).file, files::read_all(from.file)); }
    // The sync client keeps `from`'s file beside the other PC's as a conflict copy.
    fs::path sync_as_conflict_copy(Pc& from) {
        const fs::path copy = other(from).file.parent_path() / "kiv_passwords (PC-B).dat";
        files::write_atomic(copy, files::read_all(from.file));
        return copy;
    }
    // The window's watcher takes a changed file in.
    merge::MergeOutcome take_in(Pc& pc) {
        app::DATA_FILE = pc.file;
        return pc.store.merge_file_changes();
    }
    merge::MergeOutcome take_in_copy(Pc& pc, const fs::path& copy) {
        app::DATA_FILE = pc.file;
        return pc.store.merge_conflict_copy(copy);
    }

private:
    test::FakeClock clock_{2027, 1, 2, 10, 0, 0};
    fs::path previous_ = app::DATA_FILE;
    test::TempDir dir_;
    Pc a_;
    Pc b_;
};

// What a PC holds, as "site=password" texts in order, then its category labels.
std::vector<std::string> contents(const PasswordStore& store) {
    std::vector<std::string> out;
    for (const Entry& e : store.entries())
        out.push_back(e.text("site") + "=" + e.text("password"));
    std::sort(out.begin(), out.end());
    for (const Json& c : store.categories())
        out.push_back("#" + c["label"].get<std::string>());
    return out;
}

enum class Order { a_then_b, b_then_a, at_once, conflict_copy };

const char* order_name(Order order) {
    switch (order) {
        case Order::a_then_b:
            return "a_then_b";
        case Order::b_then_a:
            return "b_then_a";
        case Order::at_once:
            return "at_once";
        case Order::conflict_copy:
            return "conflict_copy";
    }
    return "";
}

// `first` changes, its file reaches `second`, which takes it in and changes; then the file goes
// back.
void one_after_the_other(TwoPcs& pcs, Pc& first, const Change& first_change, Pc& second,
                         const Change& second_change) {
    pcs.change(first, first_change);
    pcs.sync(first);
    pcs.take_in(second);
    pcs.change(second, second_change);
    pcs.sync(second);
    pcs.take_in(first);
}

// Runs the two changes in the given order, with the syncs in between, until both PCs have seen
// everything; answers A's contents after checking that B holds the same and that nothing is
// written any more.
std::vector<std::string> run(Order order, const Change& on_a, const Change& on_b) {
    TwoPcs pcs;
    Pc& a = pcs.a();
    Pc& b = pcs.b();
    switch (order) {
        case Order::a_then_b:
            one_after_the_other(pcs, a, on_a, b, on_b);
            break;
        case Order::b_then_a:
            one_after_the_other(pcs, b, on_b, a, on_a);
            break;
        case Order::at_once:
            // A's file reaches B between B's change in memory and B's save: the save merges.
            pcs.change(a, on_a);
            pcs.sync(a);
            pcs.change(b, on_b);
            pcs.sync(b);
            pcs.take_in(a);
            break;
        case Order::conflict_copy: {
            // Both saved before either file went over: the sync client keeps B's beside A's.
            pcs.change(a, on_a);
            pcs.change(b, on_b);
            const fs::path copy = pcs.sync_as_conflict_copy(b);
            pcs.take_in_copy(a, copy);
            EXPECT_FALSE(fs::exists(copy));
            pcs.sync(a);
            pcs.take_in(b);
            break;
        }
    }
    EXPECT_EQ(contents(a.store), contents(b.store));
    // Converged: each PC finds the other's file holding what it holds, and writes nothing.
    pcs.sync(order == Order::b_then_a || order == Order::conflict_copy ? a : b);
    EXPECT_FALSE(pcs.take_in(a).written);
    EXPECT_FALSE(pcs.take_in(b).written);
    EXPECT_EQ(contents(a.store), contents(b.store));
    return contents(a.store);
}

std::vector<std::string> with_defaults(std::vector<std::string> entries,
                                       const std::vector<std::string>& extra_labels = {}) {
    std::sort(entries.begin(), entries.end());
    for (const Json& c : vault::default_categories_copy())
        entries.push_back("#" + c["label"].get<std::string>());
    for (const std::string& label : extra_labels)
        entries.push_back("#" + label);
    return entries;
}

struct Interleaving {
    const char* name;
    Change on_a;
    Change on_b;
    // The contents both PCs end with, per order (a_then_b, b_then_a, at_once, conflict_copy).
    std::vector<std::vector<std::string>> expected;
};

// The other PC's version of an entry both changed is named after that PC.
const std::string OF_A = " (PC-A)";
const std::string OF_B = " (PC-B)";

TEST(StoreSync, NoChangeIsLostWhateverTheOrderOfChangesAndSyncs) {
    const std::vector<std::string> start{"e1=pe1", "e2=pe2", "e3=pe3", "e4=pe4"};
    const auto plus = [&](std::vector<std::string> extra, std::vector<std::string> drop = {}) {
        std::vector<std::string> out;
        for (const std::string& e : start) {
            if (std::find(drop.begin(), drop.end(), e) == drop.end()) out.push_back(e);
        }
        out.insert(out.end(), extra.begin(), extra.end());
        return with_defaults(out);
    };
    const std::vector<Interleaving> cases{
        {"both add", add("n1", "x"), add("n2", "y"), std::vector(4, plus({"n1=x", "n2=y"}))},
        // One after the other, the second PC adds a second one knowingly.
        {"both add the same",
         add("n1", "x"),
         add("n1", "x"),
         {plus({"n1=x", "n1=x"}), plus({"n1=x", "n1=x"}), plus({"n1=x"}), plus({"n1=x"})}},
        {"edits of two entries", edit("e1", "a"), edit("e2", "b"),
         std::vector(4, plus({"e1=a", "e2=b"}, {"e1=pe1", "e2=pe2"}))},
        {"edits of one entry",
         edit("e1", "a"),
         edit("e1", "b"),
         {plus({"e1=b"}, {"e1=pe1"}), plus({"e1=a"}, {"e1=pe1"}),
          plus({"e1=b", "e1" + OF_A + "=a"}, {"e1=pe1"}),
          plus({"e1=a", "e1" + OF_B + "=b"}, {"e1=pe1"})}},
        {"the same edit on both", edit("e1", "a"), edit("e1", "a"),
         std::vector(4, plus({"e1=a"}, {"e1=pe1"}))},
        {"delete and an edit elsewhere", remove("e4"), edit("e3", "b"),
         std::vector(4, plus({"e3=b"}, {"e3=pe3", "e4=pe4"}))},
        {"delete against an edit",
         remove("e4"),
         edit("e4", "b"),
         {plus({}, {"e4=pe4"}), plus({}, {"e4=pe4"}), plus({"e4=b"}, {"e4=pe4"}),
          plus({"e4=b"}, {"e4=pe4"})}},
        {"both delete", remove("e4"), remove("e4"), std::vector(4, plus({}, {"e4=pe4"}))},
        {"add against delete", add("n1", "x"), remove("e2"),
         std::vector(4, plus({"n1=x"}, {"e2=pe2"}))},
    };
    for (const Interleaving& c : cases) {
        for (const Order order :
             {Order::a_then_b, Order::b_then_a, Order::at_once, Order::conflict_copy}) {
            SCOPED_TRACE(std::string(c.name) + ", " + order_name(order));
            EXPECT_EQ(run(order, c.on_a, c.on_b), c.expected[static_cast<std::size_t>(order)]);
        }
    }
}

TEST(StoreSync, ACategoryAddedOnOnePcReachesTheOther) {
    for (const Order order :
         {Order::a_then_b, Order::b_then_a, Order::at_once, Order::conflict_copy}) {
        SCOPED_TRACE(order_name(order));
        const std::vector<std::string> got = run(order, add_category("家族"), add("n2", "y"));
        std::vector<std::string> entries{"e1=pe1", "e2=pe2", "e3=pe3", "e4=pe4", "n2=y"};
        EXPECT_EQ(got, with_defaults(entries, {"家族"}));
    }
}

}  // namespace
}  // namespace kiv

// Two PCs sharing one vault through a synced folder, in the ways a sync client has been seen to
// lose a change: each PC has its own copy of the vault file and its own unlocked store, and each
// case plays one such way out step by step and checks that nothing of either PC is lost.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/data_file.h"
#include "support/test_env.h"
#include "vault/fake_clock.h"
#include "vault/files/atomic_file.h"
#include "vault/files/file_copy.h"
#include "vault/merge/conflict_copies.h"
#include "vault/merge/other_vault.h"
#include "vault/model/vault_file.h"
#include "vault/store/backups.h"
#include "vault/store/password_store.h"
#include "vault/vault_test_helpers.h"

namespace kiv::sync_cases {
namespace {
namespace fs = std::filesystem;

Json record(const std::string& site, const std::string& password) {
    return Json{{"category", "web"},    {"site", site}, {"user", "u"},
                {"password", password}, {"note", ""},   {"updated", "2026-12-01 10:00"}};
}

std::string first_vault(bool with_recovery = true) {
    Json entries = Json::array();
    for (const char* site : {"e1", "e2", "e3", "e4"})
        entries.push_back(record(site, std::string("p-") + site));
    return json_text::dump_compact(test::format2_vault(
        Json{{"entries", entries}, {"categories", Json::array()}}, with_recovery));
}

std::optional<std::size_t> index_of(const PasswordStore& store, const std::string& site) {
    for (std::size_t i = 0; i < store.entries().size(); ++i) {
        if (store.entries()[i].text("site") == site) return i;
    }
    return std::nullopt;
}

// "site=password" for every entry, sorted.
std::vector<std::string> held(const EntryList& entries) {
    std::vector<std::string> out;
    for (const Entry& e : entries)
        out.push_back(e.text("site") + "=" + e.text("password"));
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> held(const PasswordStore& store) {
    return held(store.entries());
}

// The same for the entries of a vault file (under the one data key of these tests).
std::vector<std::string> held_in_file(const fs::path& file) {
    const Json payload = test::decrypt_payload(json_text::parse(test::read_file(file)));
    std::vector<std::string> out;
    for (const Json& e : payload["entries"])
        out.push_back(e["site"].get<std::string>() + "=" + e["password"].get<std::string>());
    std::sort(out.begin(), out.end());
    return out;
}

bool holds(const std::vector<std::string>& all, const std::string& one) {
    return std::find(all.begin(), all.end(), one) != all.end();
}

bool opens_as_vault(const fs::path& file) {
    try {
        const Json raw = vault::parse_vault_bytes(test::read_file(file));
        return vault::is_structurally_complete(raw) && test::decrypt_payload(raw).is_object();
    } catch (...) {
        return false;
    }
}

// One PC: its own folder of the synced folder, and its store.
struct Pc {
    std::string name;
    fs::path file;
    PasswordStore store;
};

using Change = std::function<void(PasswordStore&)>;

Change add(const std::string& site, const std::string& password) {
    return [=](PasswordStore& s) { s.upsert_entry(std::nullopt, record(site, password)); };
}
Change edit(const std::string& site, const std::string& password) {
    return [=](PasswordStore& s) {
        const auto i = index_of(s, site);
        ASSERT_TRUE(i) << site;
        Json r = s.entries()[*i].to_json();
        r["password"] = password;
        s.upsert_entry(*i, r);
    };
}
Change remove(const std::string& site) {
    return [=](PasswordStore& s) {
        const auto i = index_of(s, site);
        ASSERT_TRUE(i) << site;
        s.delete_entry(*i);
    };
}

class SyncedPcs {
public:
    explicit SyncedPcs(bool with_recovery = true) {
        const std::string bytes = first_vault(with_recovery);
        for (Pc* pc : {&a_, &b_}) {
            pc->name = pc == &a_ ? "PC-A" : "PC-B";
            pc->file = dir_.path() / pc->name / "kiv_passwords.dat";
            fs::create_directories(pc->file.parent_path());
            files::write_atomic(pc->file, bytes);
            pc->store.set_computer_name(pc->name);
            pc->store.set_settle_time(std::chrono::milliseconds(0), 3);
            app::DATA_FILE = pc->file;
            EXPECT_TRUE(pc->store.login(test::VaultKeys::get().master));
        }
    }
    ~SyncedPcs() {
        files::set_write_fault_injector({});
        app::DATA_FILE = previous_;
    }

    Pc& a() { return a_; }
    Pc& b() { return b_; }
    Pc& other(const Pc& pc) { return &pc == &a_ ? b_ : a_; }

    // A change of one PC, a second after the last.
    void change(Pc& pc, const Change& c) {
        clock_.advance(std::chrono::seconds(1));
        app::DATA_FILE = pc.file;
        c(pc.store);
    }
    // The sync client replaces `to`'s file with `bytes`.
    static void deliver(const Pc& to, const std::string& bytes) {
        files::write_atomic(to.file, bytes);
    }
    void copy_over(const Pc& from) { deliver(other(from), test::read_file(from.file)); }
    // The sync client renames the other PC's own file into a conflict copy and puts `from`'s in
    // its place; answers the copy.
    fs::path rename_aside(const Pc& from) {
        const Pc& to = other(from);
        const fs::path copy = to.file.parent_path() / "kiv_passwords (1).dat";
        fs::rename(to.file, copy);
        files::write_atomic(to.file, test::read_file(from.file));
        return copy;
    }
    merge::MergeOutcome take_in(Pc& pc) {
        clock_.advance(std::chrono::seconds(1));
        app::DATA_FILE = pc.file;
        return pc.store.merge_file_changes();
    }
    merge::MergeOutcome take_in_copy(Pc& pc, const fs::path& copy) {
        clock_.advance(std::chrono::seconds(1));
        app::DATA_FILE = pc.file;
        return pc.store.merge_conflict_copy(copy);
    }
    // `from`'s file goes to the other PC, which takes it in; then back the other way.
    void sync_both_ways(Pc& from) {
        copy_over(from);
        take_in(other(from));
        copy_over(other(from));
        take_in(from);
    }
    // True when a fresh store opens `pc`'s file with `master`.
    static bool opens_with(const Pc& pc, const std::string& master) {
        app::DATA_FILE = pc.file;
        PasswordStore fresh;
        return fresh.login(master);
    }
    static bool opens_with_code(const Pc& pc, const std::string& code) {
        app::DATA_FILE = pc.file;
        PasswordStore fresh;
        return fresh.unlock_with_recovery_code(code);
    }

private:
    fs::path previous_ = app::DATA_FILE;
    test::FakeClock clock_{2027, 1, 2, 10, 0, 0};
    test::TempDir dir_;
    Pc a_;
    Pc b_;
};

// A's file copied over B's after both changed: B keeps its own change and takes A's.
TEST(StoreSyncCases, AFileCopiedOverKeepsTheChangeOfThePcItArrivesAt) {
    struct Case {
        const char* name;
        Change on_a;
        Change on_b;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    const std::vector<Case> cases{
        {"edits of two entries", edit("e1", "a1"), edit("e2", "b2"), {"e1=a1", "e2=b2"}, {}},
        {"both add", add("n1", "a"), add("n2", "b"), {"n1=a", "n2=b", "e1=p-e1"}, {}},
        {"a deletion and an edit", remove("e3"), edit("e2", "b2"), {"e2=b2"}, {"e3=p-e3"}},
        {"an edit and a deletion", edit("e2", "a2"), remove("e3"), {"e2=a2"}, {"e3=p-e3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SyncedPcs pcs;
        pcs.change(pcs.a(), c.on_a);
        pcs.change(pcs.b(), c.on_b);
        pcs.copy_over(pcs.a());
        pcs.take_in(pcs.b());
        pcs.copy_over(pcs.b());
        pcs.take_in(pcs.a());
        for (Pc* pc : {&pcs.a(), &pcs.b()}) {
            SCOPED_TRACE(pc->name);
            for (const std::string& e : c.present)
                EXPECT_TRUE(holds(held(pc->store), e)) << e;
            for (const std::string& e : c.absent)
                EXPECT_FALSE(holds(held(pc->store), e)) << e;
            EXPECT_EQ(held_in_file(pc->file), held(pc->store));
        }
        EXPECT_EQ(held(pcs.a().store), held(pcs.b().store));
    }
}

// OneDrive and Dropbox on the PC that saved second: its own file becomes a conflict copy and the
// other PC's takes its place. The watcher takes the file in, then the copy, which then holds
// nothing new.
TEST(StoreSyncCases, AFileRenamedIntoAConflictCopyLosesNothingOfEitherPc) {
    {
        SCOPED_TRACE("both changed one entry's password");
        SyncedPcs pcs;
        pcs.change(pcs.a(), edit("e1", "from-a"));
        pcs.change(pcs.b(), edit("e1", "from-b"));
        const fs::path copy = pcs.rename_aside(pcs.a());
        pcs.take_in(pcs.b());
        const merge::MergeOutcome again = pcs.take_in_copy(pcs.b(), copy);
        EXPECT_FALSE(again.merged);
        EXPECT_FALSE(again.written);
        EXPECT_FALSE(fs::exists(copy));
        pcs.copy_over(pcs.b());
        pcs.take_in(pcs.a());
        // B's version as it is and A's as its twin, or the other way round.
        const std::vector<std::string> b_kept{"e1 (PC-A)=from-a", "e1=from-b"};
        const std::vector<std::string> a_kept{"e1 (PC-B)=from-b", "e1=from-a"};
        for (Pc* pc : {&pcs.a(), &pcs.b()}) {
            SCOPED_TRACE(pc->name);
            std::vector<std::string> e1;
            for (const std::string& e : held(pc->store)) {
                if (e.starts_with("e1")) e1.push_back(e);
            }
            EXPECT_TRUE(e1 == b_kept || e1 == a_kept) << testing::PrintToString(e1);
            EXPECT_EQ(held_in_file(pc->file), held(pc->store));
        }
        EXPECT_EQ(held(pcs.a().store), held(pcs.b().store));
    }
    {
        SCOPED_TRACE("an edit on B against a deletion on A");
        SyncedPcs pcs;
        pcs.change(pcs.a(), remove("e2"));
        pcs.change(pcs.b(), edit("e2", "from-b"));
        const fs::path copy = pcs.rename_aside(pcs.a());
        pcs.take_in(pcs.b());
        pcs.take_in_copy(pcs.b(), copy);
        pcs.copy_over(pcs.b());
        pcs.take_in(pcs.a());
        for (Pc* pc : {&pcs.a(), &pcs.b()}) {
            SCOPED_TRACE(pc->name);
            EXPECT_TRUE(holds(held(pc->store), "e2=from-b"));
            EXPECT_EQ(held_in_file(pc->file), held(pc->store));
        }
    }
}

// A last-writer-wins or slow upload: B's file overwritten by an older file of A's that never saw
// B's latest save. B's change stays, and reaches A.
TEST(StoreSyncCases, AnOlderCopyOverwritingAPcsSaveTakesNothingAway) {
    struct Case {
        const char* name;
        Change on_b;
        std::string present;
        std::string absent;
    };
    const std::vector<Case> cases{
        {"an added entry", add("n2", "b"), "n2=b", ""},
        {"an edit", edit("e2", "b2"), "e2=b2", "e2=p-e2"},
        {"a deletion", remove("e3"), "", "e3=p-e3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SyncedPcs pcs;
        pcs.change(pcs.a(), add("n1", "a"));
        const std::string older = test::read_file(pcs.a().file);
        pcs.copy_over(pcs.a());
        pcs.take_in(pcs.b());
        pcs.change(pcs.b(), c.on_b);
        // The upload of A's file arrives only now, over B's save.
        SyncedPcs::deliver(pcs.b(), older);
        pcs.take_in(pcs.b());
        pcs.copy_over(pcs.b());
        pcs.take_in(pcs.a());
        for (Pc* pc : {&pcs.a(), &pcs.b()}) {
            SCOPED_TRACE(pc->name);
            EXPECT_TRUE(holds(held(pc->store), "n1=a"));
            if (!c.present.empty()) {
                EXPECT_TRUE(holds(held(pc->store), c.present));
            }
            if (!c.absent.empty()) {
                EXPECT_FALSE(holds(held(pc->store), c.absent));
            }
            EXPECT_EQ(held_in_file(pc->file), held(pc->store));
        }
    }
}

// The oldest backup of B, as the restore dialog lists it.
Change restore_oldest_backup() {
    return [](PasswordStore& s) {
        const auto kept = backups::list_backups();
        ASSERT_FALSE(kept.empty());
        s.restore_backup(kept.back().second);
    };
}

// The sync client replaces B's file between the last look of B's save (or restore) and its
// rename: A's file is merged in, not written over.
TEST(StoreSyncCases, AFileReplacedRightBeforeTheRenameIsMergedNotWrittenOver) {
    struct Case {
        const char* name;
        Change on_b;
        bool stale_file;  // an old copy of the vault lies in B's folder before B acts
        std::vector<std::string> present;
    };
    const std::vector<Case> cases{
        {"a save", add("n2", "b"), false, {"n1=a", "n2=b", "e4=b4"}},
        {"a save over an old copy", add("n2", "b"), true, {"n1=a", "n2=b", "e4=b4"}},
        // The backup is the first vault, before B's edit.
        {"a restore", restore_oldest_backup(), false, {"n1=a", "e4=p-e4"}},
        {"a restore over an old copy", restore_oldest_backup(), true, {"n1=a", "e4=p-e4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SyncedPcs pcs;
        const std::string old = test::read_file(pcs.b().file);
        pcs.change(pcs.b(), edit("e4", "b4"));
        pcs.change(pcs.a(), add("n1", "a"));
        if (c.stale_file) SyncedPcs::deliver(pcs.b(), old);
        const std::string theirs = test::read_file(pcs.a().file);
        const fs::path b_file = pcs.b().file;
        bool swapped = false;
        files::set_write_fault_injector([&](files::WriteStep step, const fs::path& path) {
            if (step == files::WriteStep::rename && path == b_file && !swapped) {
                swapped = true;
                const fs::path incoming = b_file.parent_path() / "incoming";
                test::write_file(incoming, theirs);
                EXPECT_EQ(files::rename_replacing(incoming, b_file), 0);
            }
            return 0;
        });
        pcs.change(pcs.b(), c.on_b);
        files::set_write_fault_injector({});
        ASSERT_TRUE(swapped);
        for (const std::string& e : c.present)
            EXPECT_TRUE(holds(held(pcs.b().store), e)) << e;
        EXPECT_EQ(held_in_file(b_file), held(pcs.b().store));
        pcs.copy_over(pcs.b());
        pcs.take_in(pcs.a());
        EXPECT_EQ(held(pcs.a().store), held(pcs.b().store));
    }
}

// A restore of the oldest backup while the backup folder is full and another PC's change waits
// in the vault file: taking that change in first keeps a backup too, which must not cost the
// backup being restored.
TEST(StoreSyncCases, TheOldestBackupRestoresWhileAChangeWaitsInTheFile) {
    SyncedPcs pcs;
    Pc& b = pcs.b();
    for (int i = 0; i <= backups::MAX_BACKUP_GENERATIONS; ++i)
        pcs.change(b, add("m" + std::to_string(i), "b"));
    pcs.change(pcs.a(), add("n1", "a"));
    pcs.copy_over(pcs.a());
    app::DATA_FILE = b.file;
    const auto kept = backups::list_backups();
    ASSERT_EQ(kept.size(), static_cast<std::size_t>(backups::MAX_BACKUP_GENERATIONS));
    const std::vector<std::string> oldest = held_in_file(kept.back().second);
    EXPECT_NO_THROW(pcs.change(b, restore_oldest_backup()));
    EXPECT_EQ(held(b.store), oldest);
    EXPECT_EQ(held_in_file(b.file), oldest);
}

// A file briefly gone, empty or cut short while a save of B writes (a sync client replacing it,
// or still writing it) is waited for and, when it stays so, not written over: the save throws
// and the change is taken back. Once A's whole file is there, the change made again merges it.
TEST(StoreSyncCases, AFileAbsentOrNotWholeAtTheRenameIsNeverWrittenOver) {
    enum class State { absent, empty, cut_short };
    for (const State state : {State::absent, State::empty, State::cut_short}) {
        SCOPED_TRACE(static_cast<int>(state));
        SyncedPcs pcs;
        pcs.change(pcs.a(), add("n1", "a"));
        const std::string theirs = test::read_file(pcs.a().file);
        const fs::path b_file = pcs.b().file;
        std::optional<std::string> left;  // what the sync client left in place
        files::set_write_fault_injector([&](files::WriteStep step, const fs::path& path) {
            if (step != files::WriteStep::rename || path != b_file || left) return 0;
            switch (state) {
                case State::absent:
                    fs::remove(b_file);
                    left = "";
                    break;
                case State::empty:
                    left = "";
                    test::write_file(b_file, *left);
                    break;
                case State::cut_short:
                    left = theirs.substr(0, theirs.size() / 2);
                    test::write_file(b_file, *left);
                    break;
            }
            return 0;
        });
        EXPECT_THROW(pcs.change(pcs.b(), add("n2", "b")), merge::VaultFileBusy);
        files::set_write_fault_injector({});
        ASSERT_TRUE(left);
        if (state == State::absent) {
            EXPECT_FALSE(fs::exists(b_file));
        } else {
            EXPECT_TRUE(test::read_file(b_file) == *left) << "written over";
        }
        EXPECT_FALSE(holds(held(pcs.b().store), "n2=b"));

        SyncedPcs::deliver(pcs.b(), theirs);
        pcs.change(pcs.b(), add("n2", "b"));
        EXPECT_EQ(held_in_file(b_file), held(pcs.b().store));
        EXPECT_TRUE(holds(held(pcs.b().store), "n1=a"));
        EXPECT_TRUE(holds(held(pcs.b().store), "n2=b"));
    }
}

// A sync client writing B's file in place, slowly: a save of B meets the first half. It is not
// written over and not kept as a backup generation; when the rest arrives, the change made again
// merges.
TEST(StoreSyncCases, AHalfWrittenFileIsNeitherWrittenOverNorKeptAsABackup) {
    sync_cases::SyncedPcs pcs;
    pcs.change(pcs.b(), add("n0", "b"));  // B has saved before: its backups are in use
    pcs.change(pcs.a(), add("n1", "a"));
    const std::string theirs = test::read_file(pcs.a().file);
    const std::string half = theirs.substr(0, theirs.size() / 2);
    files::write_in_place(pcs.b().file, half, true);

    EXPECT_THROW(pcs.change(pcs.b(), add("n2", "b")), merge::VaultFileBusy);
    EXPECT_TRUE(test::read_file(pcs.b().file) == half) << "written over by the save";
    EXPECT_FALSE(holds(held(pcs.b().store), "n2=b"));
    const merge::MergeOutcome looked = pcs.take_in(pcs.b());
    EXPECT_FALSE(looked.written);
    EXPECT_TRUE(test::read_file(pcs.b().file) == half) << "written over by the watcher";
    app::DATA_FILE = pcs.b().file;
    const auto kept = backups::list_backups();
    EXPECT_FALSE(kept.empty());
    for (const auto& [label, path] : kept)
        EXPECT_TRUE(opens_as_vault(path)) << label;

    files::write_in_place(pcs.b().file, theirs, true);
    pcs.change(pcs.b(), add("n2", "b"));
    for (const char* e : {"n0=b", "n1=a", "n2=b"})
        EXPECT_TRUE(holds(held(pcs.b().store), e)) << e;
    EXPECT_EQ(held_in_file(pcs.b().file), held(pcs.b().store));
    for (const auto& [label, path] : backups::list_backups())
        EXPECT_TRUE(opens_as_vault(path)) << label;
}

// A "backup" that is not a whole vault is never put in the vault file's place, by the store or
// by the backups' own restore.
TEST(StoreSyncCases, ARestoreOfAFileThatIsNotAWholeVaultThrowsAndChangesNothing) {
    sync_cases::SyncedPcs pcs;
    pcs.change(pcs.b(), add("n1", "b"));
    const std::string before = test::read_file(pcs.b().file);
    const fs::path half = pcs.b().file.parent_path() / "half.dat";
    test::write_file(half, before.substr(0, before.size() / 2));
    const std::vector<std::string> contents = held(pcs.b().store);
    app::DATA_FILE = pcs.b().file;
    EXPECT_ANY_THROW(pcs.b().store.restore_backup(half));
    EXPECT_TRUE(test::read_file(pcs.b().file) == before) << "the store's restore wrote";
    EXPECT_EQ(held(pcs.b().store), contents);
    EXPECT_ANY_THROW(backups::restore_from_backup(half));
    EXPECT_TRUE(test::read_file(pcs.b().file) == before) << "the backups' restore wrote";
}

// The two ways into the data key, each changed on its own PC, or one changed on both: each ends
// as its later change set it, on both PCs, whichever file the sync client sends first.
TEST(StoreSyncCases, KeysChangedOnBothPcsEndAsTheLaterChangesOfEach) {
    enum class KeyChange { master, set_code, drop_code };
    struct Case {
        const char* name;
        bool with_code;  // the vault has a recovery code (a new master password makes a new one)
        KeyChange on_a;
        KeyChange on_b;
        bool a_first;          // A's change is the earlier one
        bool arrives_between;  // the earlier change's file arrives before the later change,
                               // whose save merges it
        const char* master;    // the master password that opens the vault after the sync
        char code_of;          // whose recovery code opens it ('-': none)
    };
    using K = KeyChange;
    const std::vector<Case> cases{
        {"master on A, code on B", false, K::master, K::set_code, true, false, "A", 'B'},
        {"code on B, master on A", false, K::master, K::set_code, false, false, "A", 'B'},
        {"master on A, then on B", false, K::master, K::master, true, false, "B", '-'},
        {"master on B, then on A", false, K::master, K::master, false, false, "A", '-'},
        {"master on A arriving before a code on B", false, K::master, K::set_code, true, true, "A",
         'B'},
        {"master on A arriving before one on B", false, K::master, K::master, true, true, "B", '-'},
        {"master and code on A arriving before the code taken away on B", true, K::master,
         K::drop_code, true, true, "A", '-'},
        {"code on A arriving before master and code on B", true, K::set_code, K::master, true, true,
         "B", 'B'},
    };
    const std::string first_master = test::VaultKeys::get().master;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SyncedPcs pcs(c.with_code);
        std::map<char, std::string> codes;
        const auto on = [&](Pc& pc, KeyChange change) {
            const char who = pc.name.back();
            pcs.change(pc, [&](PasswordStore& s) {
                std::optional<Secret> code;
                switch (change) {
                    case K::master:
                        code = s.set_new_master_password(std::string(1, who));
                        break;
                    case K::set_code:
                        code = s.enable_recovery();
                        break;
                    case K::drop_code:
                        s.disable_recovery();
                        break;
                }
                if (code) codes[who] = std::string(code->view());
            });
        };
        Pc& first = c.a_first ? pcs.a() : pcs.b();
        Pc& second = pcs.other(first);
        on(first, &first == &pcs.a() ? c.on_a : c.on_b);
        if (c.arrives_between) pcs.copy_over(first);
        on(second, &second == &pcs.a() ? c.on_a : c.on_b);
        pcs.sync_both_ways(c.arrives_between ? second : first);

        // Both files alike: what opens one opens the other.
        EXPECT_TRUE(test::read_file(pcs.a().file) == test::read_file(pcs.b().file));
        const Pc& a = pcs.a();
        EXPECT_TRUE(SyncedPcs::opens_with(a, c.master));
        EXPECT_FALSE(SyncedPcs::opens_with(a, first_master));
        for (const auto& [who, code] : codes) {
            EXPECT_EQ(SyncedPcs::opens_with_code(a, code), who == c.code_of) << who;
        }
        if (c.code_of == '-') {
            app::DATA_FILE = a.file;
            PasswordStore fresh;
            EXPECT_FALSE(fresh.recovery_available());
        }
    }
}

// An old copy of the vault dropped in (a backup, a stale sync) brings neither the old master
// password back nor removes what was added since.
TEST(StoreSyncCases, AnOldCopyOverTheVaultBringsBackNoOldKeyAndRemovesNothing) {
    sync_cases::SyncedPcs pcs;
    const std::string old = test::read_file(pcs.b().file);
    pcs.change(pcs.b(), [](PasswordStore& s) { s.set_new_master_password("new master"); });
    pcs.change(pcs.b(), add("n1", "b"));
    SyncedPcs::deliver(pcs.b(), old);
    pcs.take_in(pcs.b());
    EXPECT_TRUE(holds(held(pcs.b().store), "n1=b"));
    EXPECT_EQ(held_in_file(pcs.b().file), held(pcs.b().store));
    EXPECT_TRUE(SyncedPcs::opens_with(pcs.b(), "new master"));
    EXPECT_FALSE(SyncedPcs::opens_with(pcs.b(), test::VaultKeys::get().master));
}

// An old version planted beside the vault as a conflict copy, older than every backup this PC
// keeps: what the PC made since stays.
TEST(StoreSyncCases, AnOldVersionPlantedAsAConflictCopyDeletesNothing) {
    sync_cases::SyncedPcs pcs;
    Pc& b = pcs.b();
    const std::string old = test::read_file(b.file);
    pcs.change(b, add("n1", "b"));
    pcs.change(b, edit("e1", "b1"));
    for (int i = 0; i < backups::MAX_BACKUP_GENERATIONS + 2; ++i)
        pcs.change(b, add("m" + std::to_string(i), "b"));
    const std::vector<std::string> before = held(b.store);
    const fs::path copy = b.file.parent_path() / "kiv_passwords (conflicted copy).dat";
    test::write_file(copy, old);
    ASSERT_EQ(merge::find_conflict_copies(b.file).size(), 1U);
    pcs.take_in_copy(b, copy);
    EXPECT_EQ(held(b.store), before);
    EXPECT_EQ(held_in_file(b.file), before);
}

// A regular file where the backup folder belongs: a merge that would take anything away stops
// (what it took could not be restored) and the store keeps its entries; one that only adds goes
// on.
TEST(StoreSyncCases, WithoutABackupFolderAMergeTakesNothingAway) {
    {
        SCOPED_TRACE("A deletes");
        SyncedPcs pcs;
        test::write_file(pcs.b().file.parent_path() / ".kiv_backup", "not a folder");
        pcs.change(pcs.a(), remove("e2"));
        pcs.copy_over(pcs.a());
        EXPECT_THROW(pcs.take_in(pcs.b()), merge::BackupsUnavailable);
        EXPECT_TRUE(holds(held(pcs.b().store), "e2=p-e2"));
    }
    {
        SCOPED_TRACE("A adds");
        SyncedPcs pcs;
        test::write_file(pcs.b().file.parent_path() / ".kiv_backup", "not a folder");
        pcs.change(pcs.a(), add("n1", "a"));
        pcs.copy_over(pcs.a());
        pcs.take_in(pcs.b());
        EXPECT_TRUE(holds(held(pcs.b().store), "n1=a"));
        EXPECT_TRUE(holds(held(pcs.b().store), "e2=p-e2"));
    }
}

// A restore on A is a change like any other: B, which edited meanwhile, takes the restore in
// (the entry added since that backup goes) and keeps its own edit; A then takes B's edit.
TEST(StoreSyncCases, ARestoreReachesTheOtherPcAsAChange) {
    sync_cases::SyncedPcs pcs;
    pcs.change(pcs.a(), edit("e4", "a4"));  // A's backups now hold the version before n1
    app::DATA_FILE = pcs.a().file;
    const auto before_n1 = backups::list_backups();
    ASSERT_FALSE(before_n1.empty());
    const fs::path backup = before_n1.front().second;
    pcs.change(pcs.a(), add("n1", "a"));
    pcs.copy_over(pcs.a());
    pcs.take_in(pcs.b());
    ASSERT_TRUE(holds(held(pcs.b().store), "n1=a"));

    pcs.change(pcs.b(), edit("e2", "b2"));
    pcs.change(pcs.a(), [&](PasswordStore& s) { s.restore_backup(backup); });
    EXPECT_FALSE(holds(held(pcs.a().store), "n1=a"));
    EXPECT_EQ(held_in_file(pcs.a().file), held(pcs.a().store));
    pcs.sync_both_ways(pcs.a());
    for (Pc* pc : {&pcs.a(), &pcs.b()}) {
        SCOPED_TRACE(pc->name);
        EXPECT_FALSE(holds(held(pc->store), "n1=a"));
        EXPECT_TRUE(holds(held(pc->store), "e2=b2"));
        EXPECT_EQ(held_in_file(pc->file), held(pc->store));
    }
}

// --- a master password changed on the other PC with the old one locked out ---

// Answers the store's questions about a file under another data key in turn (a password: take
// it in with it; nothing: the choice alone), and keeps the questions.
struct KeyQuestions {
    std::vector<std::pair<merge::OtherVaultChoice, std::string>> answers;
    std::vector<merge::OtherVaultQuestion> asked;

    void install(PasswordStore& store) {
        store.set_other_vault_resolver([this](const merge::OtherVaultQuestion& q) {
            asked.push_back(q);
            merge::OtherVaultAnswer answer;
            if (asked.size() <= answers.size()) {
                const auto& [choice, password] = answers[asked.size() - 1];
                answer.choice = choice;
                if (!password.empty()) answer.password = Secret(password);
            }
            return answer;
        });
    }
};

Change lock_out_with(const std::string& master) {
    return [=](PasswordStore& s) { ASSERT_TRUE(s.set_new_master_password(master, true)); };
}

// B asks once for the password set on A (again after a wrong one), then merges against the
// versions both grew from: A's change, B's saved and B's unsaved one all stay, and the vault is
// under A's new key on both PCs.
TEST(StoreSyncCases, AMasterPasswordChangedWithANewKeyIsAskedForAndMergedOnTheOtherPc) {
    struct Case {
        const char* name;
        int changes_on_a;  // in a row while B did not take A's file in
        bool b_saved;      // B saved a change to its own file before A's file arrived
        bool b_unsaved;    // B's change meets A's file during its save
    };
    const std::vector<Case> cases{
        {"B had nothing new", 1, false, false},
        {"B saved a change meanwhile", 1, true, false},
        {"B's save meets the file", 1, false, true},
        {"two changes in a row while B was away", 2, true, true},
    };
    using C = merge::OtherVaultChoice;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SyncedPcs pcs;
        const std::string final_master = "new master " + std::to_string(c.changes_on_a);
        pcs.change(pcs.a(), add("n1", "a"));
        for (int i = 1; i <= c.changes_on_a; ++i)
            pcs.change(pcs.a(), lock_out_with("new master " + std::to_string(i)));
        if (c.b_saved) pcs.change(pcs.b(), edit("e1", "b1"));
        KeyQuestions questions{{{C::merge, "not the password"}, {C::merge, final_master}}, {}};
        questions.install(pcs.b().store);
        pcs.copy_over(pcs.a());
        merge::MergeOutcome outcome;
        if (c.b_unsaved) {
            pcs.change(pcs.b(), add("n2", "b"));
        } else {
            outcome = pcs.take_in(pcs.b());
            // Nothing of B's own to add: A's file is taken over as it stands.
            EXPECT_EQ(outcome.written, c.b_saved);
            EXPECT_TRUE(outcome.master_changed_elsewhere);
            EXPECT_TRUE(outcome.recovery_changed_elsewhere);
        }
        ASSERT_EQ(questions.asked.size(), 2U);
        for (const merge::OtherVaultQuestion& q : questions.asked) {
            EXPECT_TRUE(q.master_changed_elsewhere);
            EXPECT_EQ(q.during_save, c.b_unsaved);
        }
        EXPECT_FALSE(questions.asked[0].after_wrong_password);
        EXPECT_TRUE(questions.asked[1].after_wrong_password);

        std::vector<std::string> expected = held(pcs.a().store);
        if (c.b_saved) {
            std::replace(expected.begin(), expected.end(), std::string("e1=p-e1"),
                         std::string("e1=b1"));
        }
        if (c.b_unsaved) expected.push_back("n2=b");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(held(pcs.b().store), expected);

        // Back on A under the key both now share: no question, nothing lost.
        pcs.copy_over(pcs.b());
        pcs.take_in(pcs.a());
        EXPECT_EQ(held(pcs.a().store), expected);
        for (const Pc* pc : {&pcs.a(), &pcs.b()}) {
            SCOPED_TRACE(pc->name);
            EXPECT_TRUE(SyncedPcs::opens_with(*pc, final_master));
            EXPECT_FALSE(SyncedPcs::opens_with(*pc, test::VaultKeys::get().master));
            EXPECT_FALSE(opens_as_vault(pc->file));  // not under the first data key
        }
        EXPECT_EQ(questions.asked.size(), 2U);
    }
}

// Cancelled (or answered "keep mine", which a key change does not offer), the file stays as it
// is and B keeps working with what it holds; a vault set up anew elsewhere, even one whose own
// key was changed since, still gets the question of a vault set up anew.
TEST(StoreSyncCases, AFileUnderAnotherKeyIsToldApartAndLeftAsItIsWhenNotTakenIn) {
    using C = merge::OtherVaultChoice;
    struct Case {
        const char* name;
        Change on_a;
        C answer;
        bool changed_elsewhere;  // the question B gets
    };
    const Change set_up_anew = [](PasswordStore& s) {
        s.setup("a vault of its own", false);
        s.set_new_master_password("its password changed", true);
    };
    const std::vector<Case> cases{
        {"key changed, cancelled", lock_out_with("new master"), C::cancel, true},
        {"key changed, keep mine", lock_out_with("new master"), C::keep_mine, true},
        {"set up anew, cancelled", set_up_anew, C::cancel, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SyncedPcs pcs;
        pcs.change(pcs.a(), c.on_a);
        pcs.change(pcs.b(), edit("e1", "b1"));
        const std::vector<std::string> b_held = held(pcs.b().store);
        KeyQuestions questions{{{c.answer, ""}}, {}};
        questions.install(pcs.b().store);
        pcs.copy_over(pcs.a());
        const std::string a_file = test::read_file(pcs.b().file);

        const merge::MergeOutcome outcome = pcs.take_in(pcs.b());
        ASSERT_EQ(questions.asked.size(), 1U);
        EXPECT_EQ(questions.asked[0].master_changed_elsewhere, c.changed_elsewhere);
        EXPECT_TRUE(outcome.cancelled || outcome.kept_mine);
        if (c.answer == C::cancel || c.changed_elsewhere) {
            EXPECT_TRUE(test::read_file(pcs.b().file) == a_file);
        }
        EXPECT_EQ(held(pcs.b().store), b_held);

        // A save meets the file again: not answered, it writes nothing and says which it was.
        app::DATA_FILE = pcs.b().file;
        const std::string before_save = test::read_file(pcs.b().file);
        try {
            pcs.b().store.save();
            ADD_FAILURE() << "saved over the file";
        } catch (const merge::MasterChangedNotMerged&) {
            EXPECT_TRUE(c.changed_elsewhere);
        } catch (const merge::OtherVaultNotMerged&) {
            EXPECT_FALSE(c.changed_elsewhere);
        }
        EXPECT_TRUE(test::read_file(pcs.b().file) == before_save);
        ASSERT_EQ(questions.asked.size(), 2U);
        EXPECT_TRUE(questions.asked[1].during_save);
    }
}

}  // namespace
}  // namespace kiv::sync_cases

// Saves killed with SIGKILL at random moments: after every kill the vault file opens with its
// password and holds one fully saved state (the newest or an earlier one), never a torn one,
// and every backup beside it is a whole vault file (each save takes one: the clock of the saving
// process moves a second per reading). The kills are spread over the time one save takes on this
// machine, measured first, and the saving process reports each save's start and end, so the test
// knows which kills landed inside a save however fast or slow the machine is.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/data_file.h"
#include "base/clock.h"
#include "vault/crypto/fernet.h"
#include "vault/crypto/key_derivation.h"
#include "vault/files/atomic_file.h"
#include "vault/model/entries.h"
#include "vault/model/vault_file.h"
#include "vault/store/backups.h"
#include "vault/store/password_store.h"
#include "vault/store/store_test_peer.h"
#include "vault/vault_test_helpers.h"

namespace kiv {
namespace {

namespace fs = std::filesystem;

constexpr int KILLS = 200;

// State number n: its entries all carry n, with a filler whose length and letter follow from n,
// so the payload's size changes from save to save.
Json state(long n) {
    Json entries = Json::array();
    for (int i = 0; i < 3; ++i) {
        entries.push_back(Json{{"site", "site " + std::to_string(i)},
                               {"user", "user"},
                               {"n", n},
                               {"fill", std::string(static_cast<std::size_t>(n * 37 % 3000),
                                                    static_cast<char>('a' + n % 26))},
                               {"category", "web"}});
    }
    return Json{{"entries", entries},
                {"categories",
                 Json::array({Json{
                     {"key", "web"}, {"label", "Web"}, {"icon", "🌐"}, {"color", "#2196f3"}}})}};
}

// The payload of a vault file opened as login would open it (with the key-encryption key derived
// once); fails the test on anything torn.
Json opened_payload(const std::string& bytes) {
    const auto& keys = test::VaultKeys::get();
    const Json raw = vault::parse_vault_bytes(bytes);
    EXPECT_TRUE(vault::is_structurally_complete(raw));
    EXPECT_EQ(raw["master_hash"], keys.master_verifier);
    const Secret dek =
        vault::unwrap_data_key(raw["wrapped_dek_master"].get<std::string>(), keys.master_kek);
    const Secret plain = Fernet(dek.view()).decrypt(raw["entries"].get<std::string>());
    return json_text::parse(plain.view());
}

// The state number a vault file holds; fails the test on anything torn or inconsistent.
long saved_state(const std::string& bytes) {
    Json payload = opened_payload(bytes);
    const long n = payload["entries"][0]["n"].get<long>();
    payload.erase("version");
    EXPECT_EQ(payload, state(n));
    return n;
}

// The entries of a vault file; fails the test on anything torn.
Json whole_vault_entries(const std::string& bytes) {
    Json entries = opened_payload(bytes)["entries"];
    EXPECT_TRUE(entries.is_array());
    return entries;
}

// The backup files in the backup folder now.
std::vector<fs::path> backup_files() {
    std::vector<fs::path> out;
    std::error_code ec;
    for (fs::directory_iterator it(backups::backup_dir_path(), ec), end; !ec && it != end;
         it.increment(ec)) {
        if (it->path().extension() == ".dat") out.push_back(it->path());
    }
    return out;
}

// What a saving process reports through its pipe before and after each save.
constexpr char SAVE_STARTS = 's';
constexpr char SAVE_DONE = 'd';

// Everything a dead child wrote to the pipe.
std::string drain(int fd) {
    std::string out;
    char buffer[256];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
        out.append(buffer, static_cast<std::size_t>(got));
    return out;
}

// A child process running `saves` (which reports through the pipe end it is given) until it is
// killed; `reports` is the parent's end of the pipe.
pid_t start_saving_child(int& reports, const std::function<void(int)>& saves) {
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe_ends[0]);
        try {
            saves(pipe_ends[1]);
        } catch (...) {
        }
        ::_exit(3);
    }
    ::close(pipe_ends[1]);
    reports = pipe_ends[0];
    return child;
}

// Kills the child and waits for it; false when it had stopped on its own.
bool kill_child(pid_t child) {
    ::kill(child, SIGKILL);
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFSIGNALED(status);
}

TEST(CrashSafety, ASaveKilledAtAnyMomentLeavesAWholeVault) {
    test::VaultPath path;
    path.write(test::format2_vault(state(0)));
    PasswordStore store;
    ASSERT_TRUE(store.login(test::VaultKeys::get().master));

    // How long one save takes here: the kills are spread over twice that.
    constexpr int TIMED_SAVES = 3;
    const auto started = std::chrono::steady_clock::now();
    for (int i = 0; i < TIMED_SAVES; ++i)
        store.save();
    const auto one_save = std::chrono::duration_cast<std::chrono::microseconds>(
                              std::chrono::steady_clock::now() - started) /
                          TIMED_SAVES;

    const auto seed = static_cast<unsigned>(std::random_device{}());
    SCOPED_TRACE("seed " + std::to_string(seed) + ", one save " + std::to_string(one_save.count()) +
                 " us");
    std::mt19937 rng(seed);
    std::uniform_int_distribution<long> delay_us(0, 2 * std::max<long>(one_save.count(), 1));

    long last = 0;
    int inside_a_save = 0;
    for (int k = 0; k < KILLS; ++k) {
        int report = -1;
        const pid_t child = start_saving_child(report, [&](int to_parent) {
            // Saves one new state after another until killed, each a second after the last, so
            // that every save also takes a backup and prunes the old ones.
            Clock::TimePoint stamp = Clock::TimePoint{} + std::chrono::hours(24 * 365 * 54) +
                                     std::chrono::seconds(last * 4);
            Clock::set_source([&stamp] { return stamp += std::chrono::seconds(1); });
            // The file holds what the last child saved: the store takes it in first, as the
            // main window's watcher would, so that its own saves are plain ones.
            store.merge_file_changes();
            for (long n = last + 1;; ++n) {
                test::StorePeer::load_payload(store, state(n));
                if (::write(to_parent, &SAVE_STARTS, 1) != 1) break;
                store.save();
                if (::write(to_parent, &SAVE_DONE, 1) != 1) break;
            }
        });
        ASSERT_GE(child, 0);
        // The kill comes after the first save has begun (every other kill: after the first save
        // has completed, so that saves that returned are always among what is checked, however
        // slow a loaded machine makes them), within about two saves' time.
        const bool after_a_completed_save = k % 2 == 1;
        std::string reports;
        for (char c = 0; reports.empty() || (after_a_completed_save && c != SAVE_DONE);) {
            ASSERT_EQ(::read(report, &c, 1), 1) << "the saving child stopped reporting";
            reports += c;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delay_us(rng)));
        ASSERT_TRUE(kill_child(child)) << "the saving child stopped on its own";
        reports += drain(report);
        ::close(report);

        long n = -1;
        ASSERT_NO_THROW(n = saved_state(path.bytes())) << "kill " << k;
        // Every save that returned is in the file; the one cut short is there whole or not at all.
        const long done = static_cast<long>(std::count(reports.begin(), reports.end(), SAVE_DONE));
        const bool cut_short = reports.back() == SAVE_STARTS;
        if (cut_short) {
            ++inside_a_save;
            EXPECT_TRUE(n == last + done || n == last + done + 1)
                << "kill " << k << ": state " << n << " after " << last << " and " << done;
        } else {
            EXPECT_EQ(n, last + done) << "kill " << k;
        }
        last = n;
        for (const fs::path& backup : backup_files()) {
            ASSERT_NO_THROW(saved_state(test::read_file(backup)))
                << "torn backup " << backup << " after kill " << k;
        }
    }
    // The kills landed while saves were going on (nearly every one does: saving is almost all
    // the child does).
    EXPECT_GE(inside_a_save, KILLS / 2);

    // And the store's own login opens the last state.
    PasswordStore reopened;
    ASSERT_TRUE(reopened.login(test::VaultKeys::get().master));
    EXPECT_EQ(reopened.entries()[0].value("n"), last);
}

// Saves that merge: before each one another copy of the vault (as a sync client brings it) has
// replaced the file, so every save reads it, merges it with the store's new entry and writes the
// merged vault. Killed at any moment, the file is the other copy's version whole (the merge had
// not been written) or the merged one whole, holding both the other copy's entries and the new
// one.
TEST(CrashSafety, AMergingSaveKilledAtAnyMomentLeavesTheOldOrTheMergedVaultWhole) {
    test::VaultPath path;
    path.write(test::format2_vault(state(0)));
    PasswordStore store;
    ASSERT_TRUE(store.login(test::VaultKeys::get().master));
    // The other PC, with its copy of the file in a folder of its own.
    test::TempDir other_folder;
    const fs::path other_file = other_folder.path() / "vault.dat";
    files::write_atomic(other_file, path.bytes());
    PasswordStore other;
    app::DATA_FILE = other_file;
    ASSERT_TRUE(other.login(test::VaultKeys::get().master));
    app::DATA_FILE = path.path();

    const auto started = std::chrono::steady_clock::now();
    store.save();
    const auto one_save = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - started);
    const auto seed = static_cast<unsigned>(std::random_device{}());
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    // A merging save reads, decrypts and merges too: about three plain saves.
    std::uniform_int_distribution<long> delay_us(0, 6 * std::max<long>(one_save.count(), 1));

    constexpr int MERGE_KILLS = 60;
    int merged_seen = 0;
    for (int k = 0; k < MERGE_KILLS; ++k) {
        int report = -1;
        const pid_t child = start_saving_child(report, [&](int to_parent) {
            Clock::TimePoint stamp = Clock::TimePoint{} + std::chrono::hours(24 * 365 * 55) +
                                     std::chrono::seconds(k * 1000);
            Clock::set_source([&stamp] { return stamp += std::chrono::seconds(1); });
            // Both PCs first take in what the last child left in their files, as their windows
            // would.
            app::DATA_FILE = other_file;
            other.merge_file_changes();
            app::DATA_FILE = path.path();
            store.merge_file_changes();
            for (long n = 1000L * (k + 1) + 1;; ++n) {
                // The other PC changes its three entries to state n and its file replaces this
                // one's in one step, as sync clients do. It takes this PC's file in only every
                // other time: its versions grow from this store's, or from a version both share.
                app::DATA_FILE = other_file;
                if (n % 2 == 0) {
                    files::write_atomic(other_file, files::read_all(path.path()));
                    other.merge_file_changes();
                }
                Json payload{{"entries", to_json(other.entries())},
                             {"categories", other.categories()}};
                for (std::size_t i = 0; i < 3; ++i)
                    payload["entries"][i] = state(n)["entries"][i];
                test::StorePeer::load_payload(other, payload);
                other.save();
                files::write_atomic(path.path(), files::read_all(other_file));
                app::DATA_FILE = path.path();
                if (::write(to_parent, &SAVE_STARTS, 1) != 1) break;
                store.upsert_entry(
                    std::nullopt, Json{{"site", "mine " + std::to_string(n)}, {"category", "web"}});
                if (::write(to_parent, &SAVE_DONE, 1) != 1) break;
            }
        });
        ASSERT_GE(child, 0);
        char c = 0;
        ASSERT_EQ(::read(report, &c, 1), 1) << "the saving child stopped reporting";
        std::this_thread::sleep_for(std::chrono::microseconds(delay_us(rng)));
        ASSERT_TRUE(kill_child(child)) << "the saving child stopped on its own";
        ::close(report);

        Json entries;
        ASSERT_NO_THROW(entries = whole_vault_entries(path.bytes())) << "kill " << k;
        // The other copy's three entries of one state are there in either case; a merged file
        // also holds the store's own new entries.
        ASSERT_GE(entries.size(), 3U) << "kill " << k;
        const long n = entries[0].value("n", -1L);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(entries[static_cast<std::size_t>(i)], state(n)["entries"][i]) << "kill " << k;
        // After them this PC's own entries, each once, in the order they were added: the other
        // copy's file holds those it took in, a merged file also the newest one.
        long previous = 0;
        for (std::size_t i = 3; i < entries.size(); ++i) {
            const std::string site = entries[i].value("site", "");
            ASSERT_EQ(site.rfind("mine ", 0), 0U) << "kill " << k << ": " << site;
            const long j = std::stol(site.substr(5));
            EXPECT_GT(j, previous) << "kill " << k;
            EXPECT_LE(j, n) << "kill " << k;
            previous = j;
        }
        if (previous == n) ++merged_seen;
        for (const fs::path& backup : backup_files()) {
            ASSERT_NO_THROW(whole_vault_entries(test::read_file(backup)))
                << "torn backup " << backup << " after kill " << k;
        }
    }
    // Kills also came after merged saves had completed.
    EXPECT_GT(merged_seen, 0);
}

}  // namespace
}  // namespace kiv

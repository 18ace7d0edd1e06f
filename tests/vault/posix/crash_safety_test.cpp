// Saves killed with SIGKILL at random moments: after every kill the vault file opens with its
// password and holds one fully saved state (the newest or an earlier one), never a torn one,
// and every backup beside it is a whole vault file (each save takes one: the clock of the saving
// process moves a second per reading).

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>

#include "vault/backups.h"
#include "vault/clock.h"
#include "vault/fernet.h"
#include "vault/key_derivation.h"
#include "vault/password_store.h"
#include "vault/vault_file.h"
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

// The state number a vault file holds, opened as login would open it (with the key-encryption
// key derived once); fails the test on anything torn or inconsistent.
long saved_state(const std::string& bytes) {
    const auto& keys = test::VaultKeys::get();
    const Json raw = vault::parse_vault_bytes(bytes);
    EXPECT_TRUE(vault::is_structurally_complete(raw));
    EXPECT_EQ(raw["master_hash"], keys.master_verifier);
    const Secret dek =
        vault::unwrap_data_key(raw["wrapped_dek_master"].get<std::string>(), keys.master_kek);
    const Secret plain = Fernet(dek.view()).decrypt(raw["entries"].get<std::string>());
    const Json payload = json_text::parse(plain.view());
    const long n = payload["entries"][0]["n"].get<long>();
    EXPECT_EQ(payload, state(n));
    return n;
}

TEST(CrashSafety, ASaveKilledAtAnyMomentLeavesAWholeVault) {
    test::VaultPath path;
    path.write(test::format2_vault(state(0)));
    PasswordStore store;
    ASSERT_TRUE(store.login(test::VaultKeys::get().master));

    const auto seed = static_cast<unsigned>(std::random_device{}());
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> delay_us(0, 40000);

    long last = 0;
    int advanced = 0;
    for (int k = 0; k < KILLS; ++k) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Saves one new state after another until killed, each a second after the last, so
            // that every save also takes a backup and prunes the old ones.
            Clock::TimePoint stamp = Clock::TimePoint{} + std::chrono::hours(24 * 365 * 54) +
                                     std::chrono::seconds(last * 4);
            Clock::set_source([&stamp] { return stamp += std::chrono::seconds(1); });
            try {
                for (long n = last + 1;; ++n) {
                    store._load_payload(state(n));
                    store.save();
                }
            } catch (...) {
            }
            ::_exit(3);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delay_us(rng)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child stopped on its own";

        long n = -1;
        ASSERT_NO_THROW(n = saved_state(path.bytes())) << "kill " << k;
        ASSERT_GE(n, last) << "kill " << k;
        if (n > last) ++advanced;
        last = n;
        std::error_code ec;
        for (fs::directory_iterator it(backups::backup_dir_path(), ec), end; !ec && it != end;
             it.increment(ec)) {
            if (it->path().extension() != ".dat") continue;
            ASSERT_NO_THROW(saved_state(test::read_file(it->path())))
                << "torn backup " << it->path() << " after kill " << k;
        }
    }
    // The kills landed while saves were going on, not only before the first one.
    EXPECT_GT(advanced, KILLS / 10);

    // And the store's own login opens the last state.
    PasswordStore reopened;
    ASSERT_TRUE(reopened.login(test::VaultKeys::get().master));
    EXPECT_EQ(reopened.entries()[0].value("n"), last);
}

}  // namespace
}  // namespace kiv

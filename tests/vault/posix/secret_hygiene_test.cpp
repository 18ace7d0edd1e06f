// What the store leaves in memory. The secrets searched for (data key, key-encryption key,
// derived bytes, a decrypted password) are made in a child process, which sends them over
// masked, so this process holds them only where the store itself put them; the search reads
// the process's own writable memory through /proc/self/mem.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "app/data_file.h"
#include "vault/crypto/crypto.h"
#include "vault/crypto/fernet.h"
#include "vault/crypto/key_derivation.h"
#include "vault/model/vault_file.h"
#include "vault/posix/memory_search_helpers.h"
#include "vault/store/password_store.h"
#include "vault/vault_test_helpers.h"

namespace kiv {
namespace {

constexpr unsigned char MASK = 0x5c;
constexpr const char* MASTER = "hygiene master password";

// A secret as it is kept here: every byte masked, so the plain bytes appear nowhere in this
// process unless the code under test put them there.
struct Masked {
    std::string name;
    std::string bytes;
};

std::string mask(std::string_view plain) {
    std::string out(plain);
    for (char& c : out)
        c = static_cast<char>(c ^ MASK);
    return out;
}

// Counts the places in this process's writable memory where the secret, or its tail past the
// 16 bytes a heap free overwrites with list pointers, occurs.
int occurrences(const Masked& secret) {
    const std::string& needle = secret.bytes;
    std::vector<std::string> patterns{needle};
    if (needle.size() > 32) patterns.push_back(needle.substr(16));
    int found = 0;
    test::scan_writable_memory(needle.size(), [&](std::uintptr_t, char* data, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i)
            data[i] = static_cast<char>(data[i] ^ MASK);
        for (const auto& p : patterns) {
            for (char* it = data; it != data + n;) {
                it = std::search(it, data + n, p.begin(), p.end());
                if (it == data + n) break;
                ++found;
                it += p.size();
            }
        }
    });
    return found;
}

struct Secrets {
    std::vector<Masked> all;
    const Masked& operator[](const std::string& name) const {
        for (const auto& s : all)
            if (s.name == name) return s;
        throw std::out_of_range(name);
    }
};

// In a child: writes a format-2 vault for MASTER with a fresh data key and an entry whose
// password is random, and sends every secret of it back masked.
Secrets make_vault_in_child() {
    int fds[2];
    if (::pipe(fds) != 0) throw std::runtime_error("pipe");
    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("fork");
    if (child == 0) {
        ::close(fds[0]);
        const std::string salt = vault::new_salt();
        const Secret derived = vault::derive_bytes(MASTER, salt);
        const Secret kek = vault::key_from_derived(derived);
        const Secret dek = Fernet::generate_key();
        const std::string raw_dek = *crypto::b64url_decode(dek.view());
        const std::string password = "pw-" + crypto::b64url_encode(crypto::random_bytes(48));
        // The long note after the password makes the reader's scratch text grow past it.
        const Json payload{{"entries", Json::array({Json{{"site", "s"},
                                                         {"user", "u"},
                                                         {"password", password},
                                                         {"note", std::string(5000, 'n')},
                                                         {"category", "other"}}})}};
        vault::Format2Fields fields;
        fields.salt = salt;
        fields.master_hash = vault::verifier_from_derived(derived);
        fields.wrapped_dek_master = vault::wrap_data_key(dek, kek);
        fields.entries = Fernet(dek.view()).encrypt(json_text::dump_compact(payload));
        test::write_file(app::DATA_FILE, vault::format2_bytes(fields));
        std::string out;
        for (const auto& [name, plain] :
             {std::pair<std::string, std::string_view>{"data key", dek.view()},
              {"signing key", std::string_view(raw_dek).substr(0, 16)},
              {"encryption key", std::string_view(raw_dek).substr(16)},
              {"key-encryption key", kek.view()},
              {"derived bytes", derived.view()},
              {"password", password}}) {
            const std::string m = mask(plain);
            out += name + '\n' + std::to_string(m.size()) + '\n' + m;
        }
        (void)!::write(fds[1], out.data(), out.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string in;
    char buf[4096];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
        in.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("child failed");
    Secrets s;
    for (std::size_t pos = 0; pos < in.size();) {
        const auto nl1 = in.find('\n', pos);
        const auto nl2 = in.find('\n', nl1 + 1);
        const std::string name = in.substr(pos, nl1 - pos);
        const auto len = std::stoul(in.substr(nl1 + 1, nl2 - nl1 - 1));
        s.all.push_back({name, in.substr(nl2 + 1, len)});
        pos = nl2 + 1 + len;
    }
    return s;
}

TEST(SecretHygiene, AfterLockTheStoreHoldsNoKeyAndNoDecryptedData) {
    test::VaultPath path;
    const Secrets secrets = make_vault_in_child();
    PasswordStore store;
    ASSERT_TRUE(store.login(MASTER));

    // The search works: what the unlocked store needs is found.
    for (const char* held : {"data key", "password"}) {
        EXPECT_GT(occurrences(secrets[held]), 0) << held << " not found in the unlocked store";
    }
    // What the unlock only passed through is gone already.
    for (const char* transient : {"key-encryption key", "derived bytes"}) {
        EXPECT_EQ(occurrences(secrets[transient]), 0) << transient << " left behind by login";
    }

    store.lock();
    EXPECT_FALSE(store.is_unlocked());
    EXPECT_TRUE(store.entries().empty());
    EXPECT_TRUE(store.categories().empty());
    EXPECT_THROW(store.save(), std::logic_error);
    for (const auto& s : secrets.all) {
        EXPECT_EQ(occurrences(s), 0) << s.name << " still in memory after lock";
    }
}

TEST(SecretHygiene, ADestroyedStoreLeavesNoKeyBehind) {
    test::VaultPath path;
    const Secrets secrets = make_vault_in_child();
    {
        PasswordStore store;
        ASSERT_TRUE(store.login(MASTER));
    }
    for (const auto& s : secrets.all) {
        EXPECT_EQ(occurrences(s), 0) << s.name << " still in memory after the store went";
    }
}

// The store prints nothing, in success or in failure: no key, password or entry can reach a
// terminal or a log that collects the program's output.
TEST(SecretHygiene, NothingIsWrittenToStandardOutputOrError) {
    test::VaultPath path;
    const Secrets secrets = make_vault_in_child();
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    {
        PasswordStore store;
        EXPECT_FALSE(store.login("wrong password"));
        ASSERT_TRUE(store.login(MASTER));
        store.save();
        path.block_saves();
        EXPECT_THROW(store.save(), std::system_error);
        path.unblock_saves();
        store.lock();
        EXPECT_FALSE(store.unlock_with_recovery_code("ABCDE-FGHJK-LMNPQ-RSTUV"));
    }
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "");
}

}  // namespace
}  // namespace kiv

// What the vault's code leaves in memory. The secrets of the store (data key, key-encryption
// key, derived bytes, a decrypted password) are made in a child process, which sends them over
// masked, so this process holds them only where the store itself put them. The imports, the
// exports and the two-step keys are given passwords that end in one marker, kept in read-only
// data and copied only into buffers the test wipes, so that once their results are wiped too
// every copy of the marker the search still finds is one the code left behind in freed memory.
// The search reads the process's own writable memory through /proc/self/mem.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "app/data_file.h"
#include "vault/crypto/crypto.h"
#include "vault/crypto/fernet.h"
#include "vault/crypto/key_derivation.h"
#include "vault/import_formats/category_assignment.h"
#include "vault/import_formats/foreign_import.h"
#include "vault/model/default_categories.h"
#include "vault/model/entry.h"
#include "vault/model/vault_file.h"
#include "vault/model/wipe.h"
#include "vault/posix/memory_search_helpers.h"
#include "vault/store/password_store.h"
#include "vault/totp/totp.h"
#include "vault/transfer/export_import.h"
#include "vault/vault_test_helpers.h"

namespace kiv {
namespace {

constexpr const char* MASTER = "hygiene master password";

// A secret as it is kept here: every byte masked, so the plain bytes appear nowhere in this
// process unless the code under test put them there.
struct Masked {
    std::string name;
    std::string bytes;
};

int occurrences(const Masked& secret) {
    return test::masked_occurrences(secret.bytes);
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
            const std::string m = test::masked(plain);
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

// --- imports, exports and two-step keys ---

// The end of every password: 24 bytes, so that a copy of a password on the heap holds it past
// the 16 bytes a free overwrites. Base32 as well, so that it can be a two-step key's text.
constexpr std::string_view MARKER = "KIVFREEDMEMORYMARKER7KEY";
constexpr int LOGINS = 200;

// The copies of the marker off the stack: in what the code holds, and in freed heap blocks.
int marker_copies() {
    return test::masked_occurrences(test::masked(MARKER), test::SearchedMemory::without_stack);
}

// Counts the heap blocks freed with the marker still in them while it lives.
struct MarkerWatch : test::FreedBlockWatch {
    MarkerWatch() : test::FreedBlockWatch(test::masked(MARKER)) {}
};

// The password of login `i`, of its own, with the marker past its first 16 bytes, appended to
// `out`.
template <class String>
void append_marked_password(int i, String& out) {
    const std::string number = std::to_string(1000 + i);
    out.append("pw-").append(number).append("-padding-").append(MARKER);
}

vault::WipedString marked_chrome_csv() {
    vault::WipedString csv = "name,url,username,password,note\r\n";
    for (int i = 0; i < LOGINS; ++i) {
        const std::string n = std::to_string(i);
        csv.append("site").append(n).append(",https://site").append(n);
        csv.append(".example.com/,user").append(n).append(",");
        append_marked_password(i, csv);
        csv.append(",\r\n");
    }
    return csv;
}

EntryList marked_entries() {
    EntryList entries;
    entries.reserve(LOGINS);
    for (int i = 0; i < LOGINS; ++i) {
        std::string password;
        password.reserve(64);
        append_marked_password(i, password);
        Json record = Json::object();
        record.get_ref<Json::object_t&>().reserve(5);  // never copied into a larger list
        record["category"] = "web";
        record["site"] = "site" + std::to_string(i);
        record["user"] = "u";
        record["password"] = std::move(password);
        record["note"] = "";
        entries.push_back(Entry::from_json(record));
        vault::wipe(record);
    }
    return entries;
}

TEST(SecretHygiene, MappingAForeignCsvForThePreviewLeavesNoPasswordInFreedMemory) {
    vault::WipedString csv = marked_chrome_csv();
    const std::optional<import_formats::ForeignFile> file =
        import_formats::read_foreign_text(std::string_view(csv.data(), csv.size()));
    ASSERT_TRUE(file);
    ASSERT_EQ(file->source, import_formats::Source::chrome);
    {
        const MarkerWatch freed;
        {
            const import_formats::ForeignImport imported =
                import_formats::map_foreign(*file, {}, std::chrono::system_clock::now());
            ASSERT_EQ(imported.records.size(), static_cast<std::size_t>(LOGINS));
            ASSERT_TRUE(imported.skipped.empty());
            const import_formats::CategoryPlan plan =
                import_formats::assign_categories(imported, vault::default_categories_copy(), {});
            ASSERT_EQ(plan.records.size(), static_cast<std::size_t>(LOGINS));
            // The search sees what is held: the text, the table's cells, the records and the
            // records with their categories.
            EXPECT_EQ(marker_copies(), 4 * LOGINS);
        }
        EXPECT_EQ(freed.blocks(), 0);
    }
    EXPECT_EQ(marker_copies(), 2 * LOGINS);
}

TEST(SecretHygiene, LookingWhetherAFileIsAnEncryptedExportLeavesNoPasswordInFreedMemory) {
    test::TempDir dir;
    const std::filesystem::path file = dir / "plain.json";
    {
        vault::WipedString text = "[";
        for (int i = 0; i < LOGINS; ++i) {
            text.append(i == 0 ? "" : ", ").append(R"({"site": "s", "user": "u", "password": ")");
            append_marked_password(i, text);
            text.append(R"("})");
        }
        text.append("]");
        export_import::write_export_file(file, std::string_view(text.data(), text.size()));
        vault::wipe(text);
    }
    const MarkerWatch freed;
    EXPECT_FALSE(is_encrypted_export_file(file));
    EXPECT_EQ(freed.blocks(), 0);
    EXPECT_EQ(marker_copies(), 0);
}

TEST(SecretHygiene, ThePlainExportLeavesNoPasswordInFreedMemory) {
    {
        const MarkerWatch freed;
        EntryList entries = marked_entries();
        std::string bytes = export_import::plain_export_bytes(entries);
        EXPECT_EQ(marker_copies(), 2 * LOGINS);  // the entries and the text
        vault::wipe(bytes);
        entries.clear();
        EXPECT_EQ(freed.blocks(), 0);
    }
    EXPECT_EQ(marker_copies(), 0);
}

TEST(SecretHygiene, AKeyWrittenAsItsUriLeavesNoCopyInFreedMemory) {
    {
        // Names that are percent-encoded whole and every parameter away from its default: the
        // longest address a key of this length gives.
        std::optional<totp::Parameters> key = totp::parse(MARKER);
        ASSERT_TRUE(key);
        key->issuer = "日本の会社";
        key->algorithm = totp::Algorithm::sha512;
        key->digits = 8;
        key->period = 86400;
        const MarkerWatch freed;
        {
            const Secret uri = totp::to_uri(*key);
            EXPECT_NE(uri.view().find(MARKER), std::string_view::npos);
            EXPECT_EQ(marker_copies(), 1);
        }
        EXPECT_EQ(freed.blocks(), 0);
    }
    EXPECT_EQ(marker_copies(), 0);
}

}  // namespace
}  // namespace kiv

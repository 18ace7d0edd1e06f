// The vault file reader: any bytes as DATA_FILE, through the format reading, the structure check
// and the recovery probe; then, for files that pass the check and carry the fixed vault's salt
// and verifier, the login with the fixed master password.
//
// A login costs a full key derivation, so only a bounded number of real logins run per process
// (KIV_FUZZ_LOGINS, default 20); after that the same steps run with the key-encryption key
// derived once at start (verifier check, unwrapping, decryption, payload loading).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/data_file.h"
#include "fuzz_support.h"
#include "store_checks.h"
#include "vault/crypto/crypto.h"
#include "vault/crypto/fernet.h"
#include "vault/crypto/key_derivation.h"
#include "vault/model/json_text.h"
#include "vault/model/vault_file.h"
#include "vault/store/password_store.h"
#include "vault/store/store_test_peer.h"

namespace {

using namespace kiv;

// The fixed vault of the seed corpus (fuzz/tools/make_seeds.py writes the same values).
constexpr std::string_view MASTER = "fuzz master password";

struct FixedVault {
    std::string salt_text;
    std::string verifier;
    std::string plain_verifier;
    Secret kek;
};

const FixedVault& fixed() {
    static const FixedVault f = [] {
        FixedVault v;
        const std::string salt(16, '\x5a');
        const Secret derived = vault::derive_bytes(MASTER, salt);
        v.salt_text = crypto::b64_encode(salt);
        v.verifier = vault::verifier_from_derived(derived);
        v.plain_verifier = crypto::b64_encode(derived.view());
        v.kek = vault::key_from_derived(derived);
        return v;
    }();
    return f;
}

int logins_left = 20;

bool is_text(const Json& raw, const char* key, std::string_view value) {
    const auto it = raw.find(key);
    return it != raw.end() && it->is_string() && it->get_ref<const std::string&>() == value;
}

// login's steps after its verifier check, with the key-encryption key derived at start.
void replay_login(PasswordStore& store, const Json& raw, long long format) {
    std::optional<Fernet> cipher;
    if (format < vault::CURRENT_FORMAT) {
        cipher.emplace(fixed().kek.view());
    } else {
        if (!raw.contains("wrapped_dek_master")) return;
        const Secret dek =
            vault::unwrap_data_key(vault::text_member(raw, "wrapped_dek_master"), fixed().kek);
        cipher.emplace(dek.view());
    }
    (void)vault::text_member(raw, "recovery_hash");
    (void)vault::text_member(raw, "wrapped_dek_recovery");
    const auto it = raw.find("entries");
    if (it == raw.end() || (it->is_string() && it->get_ref<const std::string&>().empty())) return;
    if (!it->is_string()) return;
    const Secret plain = cipher->decrypt(it->get_ref<const std::string&>());
    kiv::test::StorePeer::load_payload(
        store, json_text::parse_with_records(plain.view(), "entries",
                                             json_text::Numbers::keep_as_written, true));
    fuzz::check_loaded_store(store);
}

// The salt read from a file's first bytes: what a shorter start gives, a longer one gives too.
void check_leading_salt(std::string_view text) {
    const auto whole = json_text::leading_text_member(text, "salt", true);
    for (const std::size_t size :
         {text.size() / 3, text.size() / 2, text.size() - text.size() / 8}) {
        const auto start = json_text::leading_text_member(text.substr(0, size), "salt", true);
        KIV_FUZZ_CHECK(!start || start == whole);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::scratch();
    app::DATA_FILE = fuzz::scratch() / "vault.dat";
    fixed();
    if (const char* n = std::getenv("KIV_FUZZ_LOGINS")) logins_left = std::atoi(n);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    check_leading_salt(fuzz::as_text(data, size));
    fuzz::write_bytes(app::DATA_FILE, fuzz::as_text(data, size));
    PasswordStore store;
    KIV_FUZZ_CHECK(store.file_exists());
    const auto format = store.file_format();
    const bool readable = store.is_file_readable();
    (void)store.recovery_available();
    KIV_FUZZ_CHECK(!readable || format.has_value());
    if (!readable) return 0;

    const Json raw = kiv::test::StorePeer::read_raw(store);
    // A salt the first bytes show is a member of the whole file.
    KIV_FUZZ_CHECK(!json_text::leading_text_member(fuzz::as_text(data, size), "salt", true) ||
                   raw.contains("salt"));
    // Only the fixed salt with one of the fixed verifier forms can get past the verifier check.
    if (!is_text(raw, "salt", fixed().salt_text)) return 0;
    if (!is_text(raw, "master_hash", fixed().verifier) &&
        !is_text(raw, "master_hash", fixed().plain_verifier)) {
        return 0;
    }
    if (logins_left > 0) {
        --logins_left;
        if (store.login(MASTER)) {
            KIV_FUZZ_CHECK(store.is_unlocked());
            fuzz::check_loaded_store(store);
            store.lock();
            KIV_FUZZ_CHECK(!store.is_unlocked());
            KIV_FUZZ_CHECK(store.entries().empty() && store.categories().empty());
        } else {
            KIV_FUZZ_CHECK(!store.is_unlocked());
        }
        return 0;
    }
    try {
        replay_login(store, raw, *format);
    } catch (const std::exception&) {
        // login turns every failure into false
    }
    return 0;
}

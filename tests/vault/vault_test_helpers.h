#pragma once

// Vault files built directly from keys derived once per test program, so that tests pay for a
// key derivation only when the store itself derives (one per login or recovery unlock).

#include <filesystem>
#include <string>

#include "support/test_env.h"
#include "vault/crypto/secret.h"
#include "vault/model/json_text.h"

namespace kiv::test {

// A master password and a recovery code with fixed salts, derived once.
struct VaultKeys {
    std::string master;
    std::string salt;  // raw bytes
    Secret master_kek;
    std::string master_verifier;
    std::string master_plain;  // standard Base64 of the derived bytes (the older verifier form)
    std::string code;
    std::string recovery_salt;  // raw bytes
    Secret recovery_kek;
    std::string recovery_verifier;
    std::string recovery_plain;
    Secret dek;  // a fixed data key

    static const VaultKeys& get();
};

// A format-2 vault object for the payload under VaultKeys (recovery members "" unless asked).
Json format2_vault(const Json& payload, bool with_recovery = true);
// A legacy vault: the payload encrypted under the master's key-encryption key, the plain verifier;
// a null payload gives "" as `entries`.
Json format1_vault(const Json& payload);
// A Fernet token of the compact JSON text of `payload` under the key.
std::string encrypt_json(const Json& payload, const Secret& key);
// Decrypts the file's `entries` token with VaultKeys' data key and parses it; the contents alone,
// without the version member every save adds after them.
Json decrypt_payload(const Json& vault);
// The same with the version member.
Json decrypt_payload_with_version(const Json& vault);

// A vault file in a private folder; DATA_FILE points at it while the object lives.
class VaultPath {
public:
    VaultPath();
    ~VaultPath();
    VaultPath(const VaultPath&) = delete;
    VaultPath& operator=(const VaultPath&) = delete;

    const std::filesystem::path& path() const { return path_; }
    const std::filesystem::path& folder() const { return dir_.path(); }
    void write(const Json& vault) const;
    void write_bytes(const std::string& bytes) const;
    std::string bytes() const;
    Json json() const;
    // Makes every save fail (a folder in place of the temporary file) or lets saves work again.
    void block_saves() const;
    void unblock_saves() const;

private:
    TempDir dir_;
    std::filesystem::path path_;
    std::filesystem::path previous_;
};

}  // namespace kiv::test

#include "vault/vault_test_helpers.h"

#include "app/data_file.h"
#include "vault/crypto/crypto.h"
#include "vault/crypto/fernet.h"
#include "vault/crypto/key_derivation.h"

namespace kiv::test {

const VaultKeys& VaultKeys::get() {
    static const VaultKeys keys = [] {
        VaultKeys k;
        k.master = "test master password ☕";
        k.salt = std::string(16, '\x11');
        k.code = "ABCDE-FGHJK-LMNPQ-RSTUV";
        k.recovery_salt = std::string(16, '\x22');
        auto derived = vault::derive_bytes_pair(k.master, k.salt, k.code, k.recovery_salt);
        k.master_kek = vault::key_from_derived(derived[0]);
        k.master_verifier = vault::verifier_from_derived(derived[0]);
        k.master_plain = crypto::b64_encode(derived[0].view());
        k.recovery_kek = vault::key_from_derived(derived[1]);
        k.recovery_verifier = vault::verifier_from_derived(derived[1]);
        k.recovery_plain = crypto::b64_encode(derived[1].view());
        k.dek = Secret(crypto::b64url_encode(std::string(32, '\x33')));
        return k;
    }();
    return keys;
}

std::string encrypt_json(const Json& payload, const Secret& key) {
    return Fernet(key.view()).encrypt(json_text::dump_compact(payload));
}

Json format2_vault(const Json& payload, bool with_recovery) {
    const auto& k = VaultKeys::get();
    Json v = Json::object();
    v["format"] = 2;
    v["salt"] = crypto::b64_encode(k.salt);
    v["master_hash"] = k.master_verifier;
    v["recovery_salt"] = with_recovery ? crypto::b64_encode(k.recovery_salt) : "";
    v["recovery_hash"] = with_recovery ? k.recovery_verifier : "";
    v["wrapped_dek_master"] = Fernet(k.master_kek.view()).encrypt(k.dek.view());
    v["wrapped_dek_recovery"] =
        with_recovery ? Fernet(k.recovery_kek.view()).encrypt(k.dek.view()) : "";
    v["entries"] = encrypt_json(payload, k.dek);
    return v;
}

Json format1_vault(const Json& payload) {
    const auto& k = VaultKeys::get();
    Json v = Json::object();
    v["salt"] = crypto::b64_encode(k.salt);
    v["master_hash"] = k.master_plain;
    v["entries"] = payload.is_null() ? std::string() : encrypt_json(payload, k.master_kek);
    return v;
}

Json decrypt_payload(const Json& vault) {
    Json payload = decrypt_payload_with_version(vault);
    if (payload.is_object()) payload.erase("version");
    return payload;
}

Json decrypt_payload_with_version(const Json& vault) {
    const auto plain =
        Fernet(VaultKeys::get().dek.view()).decrypt(vault["entries"].get<std::string>());
    return json_text::parse(plain.view());
}

VaultPath::VaultPath() : path_(dir_.path() / "vault.dat"), previous_(app::DATA_FILE) {
    app::DATA_FILE = path_;
}

VaultPath::~VaultPath() {
    app::DATA_FILE = previous_;
}

void VaultPath::write(const Json& vault) const {
    write_file(path_, json_text::dump_compact(vault));
}

void VaultPath::write_bytes(const std::string& bytes) const {
    write_file(path_, bytes);
}

std::string VaultPath::bytes() const {
    return read_file(path_);
}

Json VaultPath::json() const {
    return json_text::parse(bytes());
}

void VaultPath::block_saves() const {
    std::filesystem::path tmp = path_;
    tmp += ".tmp";
    std::filesystem::remove_all(tmp);
    std::filesystem::create_directory(tmp);
}

void VaultPath::unblock_saves() const {
    std::filesystem::path tmp = path_;
    tmp += ".tmp";
    std::filesystem::remove_all(tmp);
}

}  // namespace kiv::test

#include "vault/store/key_ring.h"

#include <stdexcept>

#include "app/data_file.h"
#include "base/clock.h"
#include "base/run_beside.h"
#include "vault/crypto/key_derivation.h"
#include "vault/crypto/recovery_code.h"
#include "vault/files/atomic_file.h"
#include "vault/store/payload.h"

namespace kiv {

namespace {

// The three recovery members are kept only together: a wrapping without its salt or verifier
// can never be opened, so it is not carried on.
struct RecoveryMembers {
    std::optional<std::string> salt;
    std::optional<std::string> hash;
    std::optional<std::string> wrapped;
};

RecoveryMembers read_recovery_members(const Json& raw) {
    const std::string salt_text = vault::text_member(raw, "recovery_salt");
    std::string hash = vault::text_member(raw, "recovery_hash");
    std::string wrapped = vault::text_member(raw, "wrapped_dek_recovery");
    std::string salt = vault::decode_salt(salt_text);
    if (salt.empty() || hash.empty() || wrapped.empty()) return {};
    return {std::move(salt), std::move(hash), std::move(wrapped)};
}

// A key change token's contents: the id of the version the new data key was first written as.
// Nothing secret: whoever holds the old data key learns only that the key changed.
constexpr const char* KEY_CHANGE_VERSION = "replaced_in";

std::string key_change_text(std::string_view version_id) {
    Json text = Json::object();
    text[KEY_CHANGE_VERSION] = std::string(version_id);
    return json_text::dump_compact(text);
}

std::optional<std::string> key_change_version(const Secret& text) {
    try {
        const Json parsed = json_text::parse(text.view());
        const auto it = parsed.find(KEY_CHANGE_VERSION);
        if (it == parsed.end() || !it->is_string()) return std::nullopt;
        return it->get<std::string>();
    } catch (...) {
        return std::nullopt;
    }
}

// Key bytes derived under a salt read from the first bytes of the vault file.
struct EarlyDerived {
    std::string salt;
    Secret derived;
};

// The key members stand ahead of the long entries token, well within this many first bytes.
constexpr std::size_t EARLY_READ_SIZE = 16 * 1024;

// The salt stored as `salt_key` in the first bytes of the vault file; nothing when it is not
// there, cannot be read or is empty (a vault without a recovery code has an empty recovery salt,
// and no unlock goes on with it).
std::optional<std::string> early_salt(std::string_view salt_key) {
    try {
        const std::optional<std::string> text = json_text::leading_text_member(
            files::read_start(app::DATA_FILE, EARLY_READ_SIZE), salt_key, true);
        if (!text || text->empty()) return std::nullopt;
        return vault::decode_salt(*text);
    } catch (...) {
        return std::nullopt;
    }
}

// Reads the whole vault file into `file` on a helper thread while this thread derives the key
// bytes of `secret` under the salt found in the file's first bytes: the derivation is the long
// part of an unlock and need not wait for the rest. The caller takes the result through
// derived_for, which checks the salt against the whole file's.
std::optional<EarlyDerived> derive_while_reading(std::string_view secret, std::string_view salt_key,
                                                 VaultRead& file) {
    std::optional<std::string> salt = early_salt(salt_key);
    std::optional<EarlyDerived> early;
    run_beside(
        [&] {
            file.bytes = files::read_all(app::DATA_FILE);
            file.raw = vault::parse_vault_bytes(file.bytes);
            file.token = payload::decoded_entries_token(file.raw);
        },
        [&] {
            if (!salt) return;
            Secret derived = vault::derive_bytes(secret, *salt);
            early = EarlyDerived{std::move(*salt), std::move(derived)};
        });
    return early;
}

// The key bytes of `secret` under `salt`: those derived early when they were derived under this
// very salt, else a derivation now (a file whose first bytes held no salt, or another one).
Secret derived_for(std::string_view secret, std::string_view salt,
                   std::optional<EarlyDerived>& early) {
    if (early && early->salt == salt) return std::move(early->derived);
    return vault::derive_bytes(secret, salt);
}

}  // namespace

// --- opening ---

KeyRing KeyRing::with_new_data_key() {
    KeyRing keys;
    keys.hold(Fernet::generate_key());
    return keys;
}

std::optional<KeyUnlock> KeyRing::open_with_master(std::string_view master) {
    KeyUnlock unlock;
    std::optional<EarlyDerived> early = derive_while_reading(master, "salt", unlock.file);
    const Json& raw = unlock.file.raw;
    const auto format = vault::format_of(raw);
    if (!format) return std::nullopt;
    const std::string salt = vault::decode_salt(vault::text_member(raw, "salt"));
    const std::string stored_hash = vault::text_member(raw, "master_hash");
    // One derivation serves the verifier check and the key-encryption key.
    const Secret derived = derived_for(master, salt, early);
    if (!vault::verifier_accepts(stored_hash, derived)) return std::nullopt;
    Secret kek = vault::key_from_derived(derived);

    KeyRing& keys = unlock.keys;
    keys.members_.salt = salt;
    keys.members_.master_hash = vault::verifier_from_derived(derived);
    if (*format < vault::CURRENT_FORMAT) {
        keys.fernet_ = std::make_unique<Fernet>(kek.view());
        unlock.legacy_kek = std::move(kek);
        return unlock;
    }
    if (!raw.contains("wrapped_dek_master")) {
        throw vault::VaultFileError("member wrapped_dek_master is missing");
    }
    keys.members_.wrapped_dek_master = vault::text_member(raw, "wrapped_dek_master");
    keys.take_recovery_members_of(raw);
    keys.members_.key_changes = vault::key_change_tokens(raw, KEY_CHANGES_KEPT);
    keys.hold(vault::unwrap_data_key(*keys.members_.wrapped_dek_master, kek));
    return unlock;
}

std::optional<KeyUnlock> KeyRing::open_with_recovery_code(std::string_view code) {
    const Secret normalized = vault::normalize_recovery_code(code);
    KeyUnlock unlock;
    std::optional<EarlyDerived> early =
        derive_while_reading(normalized.view(), "recovery_salt", unlock.file);
    const Json& raw = unlock.file.raw;
    const auto format = vault::format_of(raw);
    if (!format || *format < vault::CURRENT_FORMAT) return std::nullopt;
    const std::string wrapped_recovery = vault::text_member(raw, "wrapped_dek_recovery");
    if (wrapped_recovery.empty()) return std::nullopt;
    const std::string recovery_salt = vault::decode_salt(vault::text_member(raw, "recovery_salt"));
    const std::string stored_hash = vault::text_member(raw, "recovery_hash");
    const Secret derived = derived_for(normalized.view(), recovery_salt, early);
    if (!vault::verifier_accepts(stored_hash, derived)) return std::nullopt;
    for (const char* key : {"salt", "master_hash", "wrapped_dek_master"}) {
        if (!raw.contains(key)) return std::nullopt;
    }
    std::string salt = vault::decode_salt(vault::text_member(raw, "salt"));
    std::string master_hash = vault::text_member(raw, "master_hash");
    std::string wrapped_master = vault::text_member(raw, "wrapped_dek_master");
    const Secret kek = vault::key_from_derived(derived);

    KeyRing& keys = unlock.keys;
    keys.hold(vault::unwrap_data_key(wrapped_recovery, kek));
    keys.members_.salt = std::move(salt);
    keys.members_.master_hash = std::move(master_hash);
    keys.members_.wrapped_dek_master = std::move(wrapped_master);
    keys.members_.recovery_salt = recovery_salt;
    keys.members_.recovery_hash = vault::verifier_from_derived(derived);
    keys.members_.wrapped_dek_recovery = wrapped_recovery;
    keys.members_.key_changes = vault::key_change_tokens(raw, KEY_CHANGES_KEPT);
    return unlock;
}

std::optional<KeyRing> KeyRing::open_other(const KeyMembers& members,
                                           std::optional<Secret>& master) {
    const Secret derived = vault::derive_bytes(master->view(), *members.salt);
    master.reset();
    if (!vault::verifier_accepts(*members.master_hash, derived)) return std::nullopt;
    KeyRing keys;
    keys.hold(
        vault::unwrap_data_key(*members.wrapped_dek_master, vault::key_from_derived(derived)));
    return keys;
}

// --- the data key ---

void KeyRing::hold(Secret dek) {
    fernet_ = std::make_unique<Fernet>(dek.view());
    dek_ = std::move(dek);
}

void KeyRing::require_open() const {
    if (!fernet_ || !dek_ || !members_.salt || !members_.master_hash ||
        !members_.wrapped_dek_master) {
        throw std::logic_error("the vault is locked");
    }
}

void KeyRing::forget_data_key() {
    fernet_.reset();
    dek_.reset();
}

void KeyRing::take_data_key(KeyRing&& other) {
    fernet_ = std::move(other.fernet_);
    dek_ = std::move(other.dek_);
}

KeyRing KeyRing::copy() const {
    KeyRing keys;
    if (dek_) keys.hold(dek_->copy());
    keys.members_ = members_;
    return keys;
}

// --- the key members ---

void KeyRing::take_master_members(const KeyMembers& from) {
    members_.salt = from.salt;
    members_.master_hash = from.master_hash;
    members_.wrapped_dek_master = from.wrapped_dek_master;
}

void KeyRing::take_recovery_members(const KeyMembers& from) {
    members_.recovery_salt = from.recovery_salt;
    members_.recovery_hash = from.recovery_hash;
    members_.wrapped_dek_recovery = from.wrapped_dek_recovery;
}

void KeyRing::take_recovery_members_of(const Json& raw) {
    RecoveryMembers recovery = read_recovery_members(raw);
    members_.recovery_salt = std::move(recovery.salt);
    members_.recovery_hash = std::move(recovery.hash);
    members_.wrapped_dek_recovery = std::move(recovery.wrapped);
}

void KeyRing::put_into(vault::Format2Fields& fields) const {
    fields.salt = *members_.salt;
    fields.master_hash = *members_.master_hash;
    fields.wrapped_dek_master = *members_.wrapped_dek_master;
    if (members_.wrapped_dek_recovery) {
        fields.recovery_salt = members_.recovery_salt.value_or("");
        fields.recovery_hash = members_.recovery_hash.value_or("");
        fields.wrapped_dek_recovery = *members_.wrapped_dek_recovery;
    }
    fields.key_changes = members_.key_changes;
}

std::optional<std::string> KeyRing::key_change_from_here(const KeyMembers& other) const {
    if (!fernet_) return std::nullopt;
    for (const std::string& token : other.key_changes) {
        try {
            if (auto version = key_change_version(fernet_->decrypt(token))) return version;
        } catch (const InvalidToken&) {
            // Under another of the vault's earlier keys, or another vault's.
        }
    }
    return std::nullopt;
}

// --- new wrappings ---

std::optional<Secret> KeyRing::wrap_for_new_master(std::string_view master,
                                                   bool issue_recovery_code) {
    std::string master_salt = vault::new_salt();
    std::optional<Secret> code;
    Secret master_derived;
    if (issue_recovery_code) {
        code = vault::generate_recovery_code();
        std::string recovery_salt = vault::new_salt();
        auto derived = vault::derive_bytes_pair(master, master_salt, code->view(), recovery_salt);
        master_derived = std::move(derived[0]);
        members_.recovery_hash = vault::verifier_from_derived(derived[1]);
        members_.wrapped_dek_recovery =
            vault::wrap_data_key(*dek_, vault::key_from_derived(derived[1]));
        members_.recovery_salt = std::move(recovery_salt);
    } else {
        master_derived = vault::derive_bytes(master, master_salt);
    }
    members_.master_hash = vault::verifier_from_derived(master_derived);
    members_.wrapped_dek_master =
        vault::wrap_data_key(*dek_, vault::key_from_derived(master_derived));
    members_.salt = std::move(master_salt);
    return code;
}

KeyRing KeyRing::with_new_data_key_for(std::string_view master, bool issue_recovery_code,
                                       std::string_view version_id,
                                       std::optional<Secret>& code) const {
    require_open();
    KeyRing renewed = with_new_data_key();
    renewed.members_.key_changes.push_back(fernet_->encrypt(key_change_text(version_id)));
    for (const std::string& token : members_.key_changes) {
        if (renewed.members_.key_changes.size() >= KEY_CHANGES_KEPT) break;
        renewed.members_.key_changes.push_back(token);
    }
    code = renewed.wrap_for_new_master(master, issue_recovery_code);
    renewed.superseded_ = std::make_unique<const Fernet>(dek_->view());
    return renewed;
}

Secret KeyRing::issue_recovery_code() {
    Secret code = vault::generate_recovery_code();
    std::string recovery_salt = vault::new_salt();
    const Secret derived = vault::derive_bytes(code.view(), recovery_salt);
    members_.recovery_hash = vault::verifier_from_derived(derived);
    members_.wrapped_dek_recovery = vault::wrap_data_key(*dek_, vault::key_from_derived(derived));
    members_.recovery_salt = std::move(recovery_salt);
    return code;
}

void KeyRing::withdraw_recovery_code() {
    members_.recovery_salt.reset();
    members_.recovery_hash.reset();
    members_.wrapped_dek_recovery.reset();
}

Secret KeyRing::upgrade_legacy(const Secret& master_kek) {
    Secret dek = Fernet::generate_key();
    auto fernet = std::make_unique<Fernet>(dek.view());
    std::string wrapped_master = vault::wrap_data_key(dek, master_kek);

    Secret code = vault::generate_recovery_code();
    std::string recovery_salt = vault::new_salt();
    const Secret recovery_derived = vault::derive_bytes(code.view(), recovery_salt);

    fernet_ = std::move(fernet);
    dek_ = std::move(dek);
    members_.wrapped_dek_master = std::move(wrapped_master);
    members_.recovery_hash = vault::verifier_from_derived(recovery_derived);
    members_.wrapped_dek_recovery =
        vault::wrap_data_key(*dek_, vault::key_from_derived(recovery_derived));
    members_.recovery_salt = std::move(recovery_salt);
    return code;
}

// --- fingerprints ---

KeyMembers KeyRing::members_of(const Json& raw) {
    RecoveryMembers recovery = read_recovery_members(raw);
    return KeyMembers{vault::decode_salt(vault::text_member(raw, "salt")),
                      vault::text_member(raw, "master_hash"),
                      vault::text_member(raw, "wrapped_dek_master"),
                      std::move(recovery.salt),
                      std::move(recovery.hash),
                      std::move(recovery.wrapped),
                      vault::key_change_tokens(raw, KEY_CHANGES_KEPT)};
}

KeyStamps KeyRing::stamps_of(const KeyMembers& keys) {
    return {{merge::key_fingerprint(keys.salt.value_or(""), keys.master_hash.value_or(""),
                                    keys.wrapped_dek_master.value_or("")),
             0},
            {keys.wrapped_dek_recovery ? merge::key_fingerprint(keys.recovery_salt.value_or(""),
                                                                keys.recovery_hash.value_or(""),
                                                                *keys.wrapped_dek_recovery)
                                       : std::string(),
             0}};
}

KeyStamps KeyRing::stamps_of(const Json& raw) {
    try {
        return stamps_of(members_of(raw));
    } catch (...) {
        return {};
    }
}

KeyStamps KeyRing::stamps(const merge::KeyStamp& master, const merge::KeyStamp& recovery) const {
    const long long now_ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch())
            .count();
    // Key members changed here since they were stamped are stamped now.
    auto [held_master, held_recovery] = stamps_of(members_);
    return {
        held_master.key == master.key ? master : merge::KeyStamp{held_master.key, now_ms},
        held_recovery.key == recovery.key ? recovery : merge::KeyStamp{held_recovery.key, now_ms}};
}

}  // namespace kiv

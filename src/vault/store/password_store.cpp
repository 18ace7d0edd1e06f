#include "vault/store/password_store.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <tuple>
#include <unordered_set>

#include "app/data_file.h"
#include "base/clock.h"
#include "base/computer_name.h"
#include "base/run_beside.h"
#include "vault/crypto/key_derivation.h"
#include "vault/crypto/recovery_code.h"
#include "vault/files/atomic_file.h"
#include "vault/files/file_compare.h"
#include "vault/files/path_text.h"
#include "vault/files/private_folders.h"
#include "vault/import_formats/csv_writer.h"
#include "vault/merge/removed_records.h"
#include "vault/model/categories.h"
#include "vault/model/default_categories.h"
#include "vault/model/entries.h"
#include "vault/model/vault_file.h"
#include "vault/model/wipe.h"
#include "vault/store/backups.h"
#include "vault/store/export_import.h"

namespace kiv {

namespace {

// Wipes a string holding decrypted data on every way out of a scope.
class ScrubOnExit {
public:
    explicit ScrubOnExit(std::string& s) : s_(s) {}
    ~ScrubOnExit() { vault::wipe(s_); }
    ScrubOnExit(const ScrubOnExit&) = delete;
    ScrubOnExit& operator=(const ScrubOnExit&) = delete;

private:
    std::string& s_;
};

// A category member the windows cannot show as text counts as missing and gets its default.
bool is_missing(const Json& record, const char* key) {
    const auto it = record.find(key);
    return it == record.end() || !it->is_string();
}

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

// The Base64-decoded entries token of a vault file. Nothing when the member is absent, empty or
// not text (the loader tells those apart) or when it is not Base64 (decrypting refuses it then).
std::optional<std::string> decoded_entries_token(const Json& raw) {
    const auto it = raw.find("entries");
    if (it == raw.end() || !it->is_string() || it->get_ref<const std::string&>().empty()) {
        return std::nullopt;
    }
    return Fernet::token_bytes(it->get_ref<const std::string&>());
}

// Versions this store keeps in memory as the bases of merges to come (encrypted, as on disk).
constexpr std::size_t KNOWN_VERSIONS = 6;

Json read_vault_file() {
    return vault::parse_vault_bytes(files::read_all(app::DATA_FILE));
}

// The vault file as an unlock reads it: its members, and its entries token decoded.
struct VaultRead {
    std::string bytes;
    Json raw;
    std::optional<std::string> token;
};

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
            file.token = decoded_entries_token(file.raw);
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

struct PasswordStore::KeyFields {
    std::optional<std::string> salt;
    std::optional<std::string> master_hash;
    std::optional<std::string> wrapped_dek_master;
    std::optional<std::string> recovery_salt;
    std::optional<std::string> recovery_hash;
    std::optional<std::string> wrapped_dek_recovery;

    bool operator==(const KeyFields&) const = default;
};

PasswordStore::KeyFields PasswordStore::_key_fields_of(const Json& raw) {
    RecoveryMembers recovery = read_recovery_members(raw);
    return KeyFields{vault::decode_salt(vault::text_member(raw, "salt")),
                     vault::text_member(raw, "master_hash"),
                     vault::text_member(raw, "wrapped_dek_master"),
                     std::move(recovery.salt),
                     std::move(recovery.hash),
                     std::move(recovery.wrapped)};
}

std::pair<merge::KeyStamp, merge::KeyStamp> PasswordStore::_stamps_of(const KeyFields& keys) {
    return {{merge::key_fingerprint(keys.salt.value_or(""), keys.master_hash.value_or(""),
                                    keys.wrapped_dek_master.value_or("")),
             0},
            {keys.wrapped_dek_recovery ? merge::key_fingerprint(keys.recovery_salt.value_or(""),
                                                                keys.recovery_hash.value_or(""),
                                                                *keys.wrapped_dek_recovery)
                                       : std::string(),
             0}};
}

std::pair<merge::KeyStamp, merge::KeyStamp> PasswordStore::_stamps_of(const Json& raw) {
    try {
        return _stamps_of(_key_fields_of(raw));
    } catch (...) {
        return {};
    }
}

struct PasswordStore::SeenFile {
    // Shared with the versions kept as bases: a large vault's file is held once.
    std::shared_ptr<const std::string> bytes;
    bool ours = false;  // written by this store (a backup of it exists, or is not needed)
};

// What the vault file holds when a save or the watcher looks at it.
struct PasswordStore::FileLook {
    enum class Kind {
        unknown,    // nothing read yet (a new vault): written without a look
        as_seen,    // the bytes this store last read or wrote
        changed,    // another whole vault file (`bytes`)
        absent,     // nothing there
        no_folder,  // not even the folder (a drive gone): the write fails with the system's reason
        not_whole,  // unreadable, or not a whole vault file (yet)
    };
    Kind kind = Kind::unknown;
    std::string bytes;
};

// Another copy of the vault file, opened.
struct PasswordStore::OtherVersion {
    KeyFields keys;
    merge::VersionInfo version;
    // The key members outside the payload are those its version was written with (a file whose
    // members were put together from two files brings no keys).
    bool keys_match = true;
    // Its data key and cipher when they are not this store's (a vault set up anew elsewhere).
    std::optional<Secret> dek;
    std::unique_ptr<Fernet> fernet;
    EntryList entries;
    Json categories = Json::array();

    ~OtherVersion() { vault::wipe(categories); }
};

enum class PasswordStore::OtherVersionRead { opened, not_a_vault, keep_mine, use_other, cancel };

struct PasswordStore::State {
    std::unique_ptr<Fernet> fernet;
    std::optional<Secret> dek;
    KeyFields keys;
    EntryList entries;
    Json categories = Json::array();
    History history;
    std::unique_ptr<SeenFile> seen;

    State() = default;
    State(State&&) = default;
    State& operator=(State&&) = delete;
    State(const State&) = delete;
    ~State() { vault::wipe(categories); }
};

PasswordStore::PasswordStore() : computer_name_(vault::computer_name()) {}

PasswordStore::~PasswordStore() {
    _wipe_data();
}

// --- the vault file ---

bool PasswordStore::file_exists() const {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(app::DATA_FILE, ec));
}

Json PasswordStore::_read_raw() const {
    return read_vault_file();
}

std::optional<long long> PasswordStore::file_format() const {
    try {
        return vault::format_of(_read_raw());
    } catch (...) {
        return std::nullopt;
    }
}

bool PasswordStore::is_file_readable() const {
    try {
        return vault::is_structurally_complete(_read_raw());
    } catch (...) {
        return false;
    }
}

bool PasswordStore::recovery_available() const {
    try {
        const Json raw = _read_raw();
        if (!raw.is_object()) return false;
        const auto it = raw.find("wrapped_dek_recovery");
        return it != raw.end() && it->is_string() && !it->get_ref<const std::string&>().empty();
    } catch (...) {
        return false;
    }
}

// --- state handling ---

PasswordStore::State PasswordStore::_take_state() {
    State state;
    state.fernet = std::move(fernet_);
    state.dek = std::move(dek_);
    dek_.reset();
    state.keys = KeyFields{
        std::move(salt_),          std::move(master_hash_),   std::move(wrapped_dek_master_),
        std::move(recovery_salt_), std::move(recovery_hash_), std::move(wrapped_dek_recovery_)};
    _put_key_fields(KeyFields{});
    state.entries = std::move(entries_);
    state.categories = std::move(categories_);
    entries_.clear();
    categories_ = Json::array();
    state.history = std::move(history_);
    history_ = History{};
    state.seen = std::move(seen_);
    return state;
}

void PasswordStore::_put_state(State&& state) {
    _wipe_data();
    fernet_ = std::move(state.fernet);
    dek_ = std::move(state.dek);
    state.dek.reset();
    _put_key_fields(std::move(state.keys));
    entries_ = std::move(state.entries);
    categories_ = std::move(state.categories);
    state.entries.clear();
    state.categories = Json::array();
    history_ = std::move(state.history);
    seen_ = std::move(state.seen);
}

PasswordStore::KeyFields PasswordStore::_copy_key_fields() const {
    return KeyFields{salt_,          master_hash_,   wrapped_dek_master_,
                     recovery_salt_, recovery_hash_, wrapped_dek_recovery_};
}

void PasswordStore::_put_key_fields(KeyFields&& keys) {
    salt_ = std::move(keys.salt);
    master_hash_ = std::move(keys.master_hash);
    wrapped_dek_master_ = std::move(keys.wrapped_dek_master);
    recovery_salt_ = std::move(keys.recovery_salt);
    recovery_hash_ = std::move(keys.recovery_hash);
    wrapped_dek_recovery_ = std::move(keys.wrapped_dek_recovery);
}

void PasswordStore::_require_unlocked() const {
    if (!fernet_ || !dek_ || !salt_ || !master_hash_ || !wrapped_dek_master_) {
        throw std::logic_error("the vault is locked");
    }
}

void PasswordStore::_wipe_data() {
    EntryList().swap(entries_);  // each record wipes itself
    vault::wipe(categories_);
    categories_ = Json::array();
}

// Wraps the data key under a new master salt and, when asked, under a newly issued recovery code
// (both derivations side by side). Sets the key fields; the caller saves.
std::optional<Secret> PasswordStore::_wrap_for_new_master(std::string_view master,
                                                          bool issue_recovery_code) {
    std::string master_salt = vault::new_salt();
    std::optional<Secret> code;
    Secret master_derived;
    if (issue_recovery_code) {
        code = vault::generate_recovery_code();
        std::string recovery_salt = vault::new_salt();
        auto derived = vault::derive_bytes_pair(master, master_salt, code->view(), recovery_salt);
        master_derived = std::move(derived[0]);
        recovery_hash_ = vault::verifier_from_derived(derived[1]);
        wrapped_dek_recovery_ = vault::wrap_data_key(*dek_, vault::key_from_derived(derived[1]));
        recovery_salt_ = std::move(recovery_salt);
    } else {
        master_derived = vault::derive_bytes(master, master_salt);
    }
    master_hash_ = vault::verifier_from_derived(master_derived);
    wrapped_dek_master_ = vault::wrap_data_key(*dek_, vault::key_from_derived(master_derived));
    salt_ = std::move(master_salt);
    return code;
}

// --- lifecycle ---

std::optional<Secret> PasswordStore::setup(std::string_view master, bool want_recovery) {
    // A failed save puts everything back: the new keys and the empty vault belong together, and
    // the store must not hold keys the file does not.
    State previous = _take_state();
    try {
        categories_ = vault::default_categories_copy();
        Secret dek = Fernet::generate_key();
        fernet_ = std::make_unique<Fernet>(dek.view());
        dek_ = std::move(dek);

        std::optional<Secret> code = _wrap_for_new_master(master, want_recovery);
        // The first vault may go to a folder that does not exist yet (the proposed place was
        // kept without being accepted).
        files::create_private_folders(app::DATA_FILE.parent_path());
        _save_file();
        return code;
    } catch (...) {
        _put_state(std::move(previous));
        throw;
    }
}

bool PasswordStore::login(std::string_view master) {
    pending_recovery_code.reset();
    try {
        return _try_login(master);
    } catch (...) {
        return false;
    }
}

bool PasswordStore::_try_login(std::string_view master) {
    VaultRead file;
    std::optional<EarlyDerived> early = derive_while_reading(master, "salt", file);
    const Json& raw = file.raw;
    const std::optional<std::string>& token = file.token;
    const auto format = vault::format_of(raw);
    if (!format) return false;
    const std::string salt = vault::decode_salt(vault::text_member(raw, "salt"));
    const std::string stored_hash = vault::text_member(raw, "master_hash");
    // One derivation serves the verifier check and the key-encryption key.
    const Secret derived = derived_for(master, salt, early);
    if (!vault::verifier_accepts(stored_hash, derived)) return false;
    const Secret kek = vault::key_from_derived(derived);
    const bool legacy = *format < vault::CURRENT_FORMAT;

    // From here on the store is rebuilt from the file; any failure puts the old state back.
    State previous = _take_state();
    try {
        salt_ = salt;
        master_hash_ = vault::verifier_from_derived(derived);
        if (legacy) {
            fernet_ = std::make_unique<Fernet>(kek.view());
        } else {
            if (!raw.contains("wrapped_dek_master")) {
                throw vault::VaultFileError("member wrapped_dek_master is missing");
            }
            wrapped_dek_master_ = vault::text_member(raw, "wrapped_dek_master");
            _take_recovery_members(raw);
            Secret dek = vault::unwrap_data_key(*wrapped_dek_master_, kek);
            fernet_ = std::make_unique<Fernet>(dek.view());
            dek_ = std::move(dek);
        }
        _load_file_entries(raw, token);
        _remember_file(std::move(file.bytes), true);
        if (legacy) _upgrade_legacy_format(kek);
        return true;
    } catch (...) {
        pending_recovery_code.reset();
        _put_state(std::move(previous));
        return false;
    }
}

void PasswordStore::_take_recovery_members(const Json& raw) {
    RecoveryMembers recovery = read_recovery_members(raw);
    recovery_salt_ = std::move(recovery.salt);
    recovery_hash_ = std::move(recovery.hash);
    wrapped_dek_recovery_ = std::move(recovery.wrapped);
}

void PasswordStore::_load_file_entries(const Json& raw, const std::optional<std::string>& token) {
    EntryList entries;
    Json categories = Json::array();
    merge::VersionInfo version;
    _load_contents(raw, token, *fernet_, entries, categories, &version);
    _wipe_data();
    entries_ = std::move(entries);
    categories_ = std::move(categories);
    // Key members that are not those the version was written with count as of unknown age.
    const auto [master, recovery] = _stamps_of(raw);
    if (version.master.key != master.key) version.master = master;
    if (version.recovery.key != recovery.key) version.recovery = recovery;
    history_ = History{};
    history_.master = version.master;
    history_.recovery = version.recovery;
    history_.lineage = version.lineage();
    history_.exact = std::move(version);
}

void PasswordStore::_upgrade_legacy_format(const Secret& master_kek) {
    Secret dek = Fernet::generate_key();
    auto fernet = std::make_unique<Fernet>(dek.view());
    std::string wrapped_master = vault::wrap_data_key(dek, master_kek);

    Secret code = vault::generate_recovery_code();
    std::string recovery_salt = vault::new_salt();
    const Secret recovery_derived = vault::derive_bytes(code.view(), recovery_salt);

    fernet_ = std::move(fernet);
    dek_ = std::move(dek);
    wrapped_dek_master_ = std::move(wrapped_master);
    recovery_hash_ = vault::verifier_from_derived(recovery_derived);
    wrapped_dek_recovery_ = vault::wrap_data_key(*dek_, vault::key_from_derived(recovery_derived));
    recovery_salt_ = std::move(recovery_salt);

    _changed();
    _save_file();
    pending_recovery_code = std::move(code);
}

bool PasswordStore::unlock_with_recovery_code(std::string_view code) {
    try {
        return _try_unlock_with_recovery_code(code);
    } catch (...) {
        return false;
    }
}

bool PasswordStore::_try_unlock_with_recovery_code(std::string_view code) {
    const Secret normalized = vault::normalize_recovery_code(code);
    VaultRead file;
    std::optional<EarlyDerived> early =
        derive_while_reading(normalized.view(), "recovery_salt", file);
    const Json& raw = file.raw;
    const std::optional<std::string>& token = file.token;
    const auto format = vault::format_of(raw);
    if (!format || *format < vault::CURRENT_FORMAT) return false;
    const std::string wrapped_recovery = vault::text_member(raw, "wrapped_dek_recovery");
    if (wrapped_recovery.empty()) return false;
    const std::string recovery_salt = vault::decode_salt(vault::text_member(raw, "recovery_salt"));
    const std::string stored_hash = vault::text_member(raw, "recovery_hash");
    const Secret derived = derived_for(normalized.view(), recovery_salt, early);
    if (!vault::verifier_accepts(stored_hash, derived)) return false;
    for (const char* key : {"salt", "master_hash", "wrapped_dek_master"}) {
        if (!raw.contains(key)) return false;
    }
    std::string salt = vault::decode_salt(vault::text_member(raw, "salt"));
    std::string master_hash = vault::text_member(raw, "master_hash");
    std::string wrapped_master = vault::text_member(raw, "wrapped_dek_master");
    const Secret kek = vault::key_from_derived(derived);

    State previous = _take_state();
    try {
        Secret dek = vault::unwrap_data_key(wrapped_recovery, kek);
        fernet_ = std::make_unique<Fernet>(dek.view());
        dek_ = std::move(dek);
        salt_ = std::move(salt);
        master_hash_ = std::move(master_hash);
        wrapped_dek_master_ = std::move(wrapped_master);
        recovery_salt_ = recovery_salt;
        recovery_hash_ = vault::verifier_from_derived(derived);
        wrapped_dek_recovery_ = wrapped_recovery;
        _load_file_entries(raw, token);
        _remember_file(std::move(file.bytes), true);
        return true;
    } catch (...) {
        _put_state(std::move(previous));
        return false;
    }
}

std::optional<Secret> PasswordStore::set_new_master_password(std::string_view new_master) {
    _require_unlocked();
    KeyFields previous = _copy_key_fields();
    try {
        std::optional<Secret> code = _wrap_for_new_master(new_master, has_recovery_code());
        _changed();
        _save_file();
        return code;
    } catch (...) {
        _put_key_fields(std::move(previous));
        throw;
    }
}

Secret PasswordStore::enable_recovery() {
    _require_unlocked();
    KeyFields previous = _copy_key_fields();
    try {
        Secret code = vault::generate_recovery_code();
        std::string recovery_salt = vault::new_salt();
        const Secret derived = vault::derive_bytes(code.view(), recovery_salt);
        recovery_hash_ = vault::verifier_from_derived(derived);
        wrapped_dek_recovery_ = vault::wrap_data_key(*dek_, vault::key_from_derived(derived));
        recovery_salt_ = std::move(recovery_salt);
        _changed();
        _save_file();
        return code;
    } catch (...) {
        _put_key_fields(std::move(previous));
        throw;
    }
}

void PasswordStore::disable_recovery() {
    _require_unlocked();
    KeyFields previous = _copy_key_fields();
    try {
        recovery_salt_.reset();
        recovery_hash_.reset();
        wrapped_dek_recovery_.reset();
        _changed();
        _save_file();
    } catch (...) {
        _put_key_fields(std::move(previous));
        throw;
    }
}

void PasswordStore::save() {
    _changed();
    _save_file();
}

void PasswordStore::lock() {
    fernet_.reset();
    dek_.reset();
    _wipe_data();
    history_ = History{};
    seen_.reset();
}

// --- payload ---

std::string PasswordStore::_payload_bytes() const {
    return _payload_bytes_with(nullptr);
}

std::string PasswordStore::_payload_bytes_with(const merge::VersionInfo* version) const {
    // Serialised piece by piece so that no second copy of the decrypted records is made; the
    // pieces are wiped as soon as they are joined, into a text allocated once at its full size.
    std::string entries = compact_json(entries_);
    ScrubOnExit scrub_entries(entries);
    std::string categories = json_text::dump_compact(categories_);
    ScrubOnExit scrub_categories(categories);
    // The version goes last, after the contents: {"entries": …, "categories": …, "version": …}
    std::string version_text;
    if (version != nullptr) {
        version_text.append(", \"").append(merge::VERSION_MEMBER).append("\": ");
        merge::append_version_json(*version, version_text);
    }
    std::string out;
    out.reserve(entries.size() + categories.size() + version_text.size() + 32);
    out.append("{\"entries\": ").append(entries);
    out.append(", \"categories\": ").append(categories).append(version_text).append("}");
    return out;
}

void PasswordStore::_load_payload(Json raw) {
    DocumentWithRecords payload;
    try {
        Json* list = raw.is_array() ? &raw : nullptr;
        if (raw.is_object()) {
            const auto e = raw.find("entries");
            if (e != raw.end() && e->is_array()) list = &*e;
        }
        if (list != nullptr) {
            for (const auto& entry : *list) {
                if (!entry.is_object()) throw vault::VaultFileError("an entry is not an object");
            }
            payload.records = entry_list_from_json(*list);
            vault::wipe(*list);  // null in its place, as the reader leaves it
        }
    } catch (...) {
        vault::wipe(raw);
        throw;
    }
    payload.rest = std::move(raw);
    _load_payload(std::move(payload));
}

void PasswordStore::_load_payload(DocumentWithRecords payload) {
    Json& raw = payload.rest;
    if (!payload.records) {
        // A list of entries the reader could not take as records (one is no object): the JSON
        // form's checks decide.
        const auto e = raw.find("entries");  // end() unless an object holds it
        if (raw.is_array() || (e != raw.end() && e->is_array())) {
            _load_payload(std::move(raw));
            return;
        }
    }
    EntryList entries = payload.records ? std::move(*payload.records) : EntryList();
    Json categories;  // null: the defaults
    try {
        if (raw.is_object()) {
            const auto e = raw.find("entries");
            if (e != raw.end() && !e->is_null()) {
                throw vault::VaultFileError("payload entries is not a list");
            }
            const auto c = raw.find("categories");
            if (c != raw.end() && !c->is_null()) {
                if (!c->is_array()) {
                    throw vault::VaultFileError("payload categories is not a list");
                }
                if (!c->empty()) categories = std::move(*c);
            }
            for (const auto& category : categories) {
                if (!category.is_object()) {
                    throw vault::VaultFileError("a category is not an object");
                }
            }
        }
    } catch (...) {
        vault::wipe(raw);
        vault::wipe(categories);
        throw;
    }
    vault::wipe(raw);
    _wipe_data();
    _changed();
    entries_ = std::move(entries);
    categories_ = categories.is_null() ? vault::default_categories_copy() : std::move(categories);
    _normalize_categories();
    _migrate_entry_categories();
}

void PasswordStore::_normalize_categories() {
    if (!categories_.is_array()) throw vault::VaultFileError("categories is not a list");
    std::unordered_set<std::string> seen;
    for (auto& category : categories_) {
        if (!category.is_object()) throw vault::VaultFileError("a category is not an object");
        // Adding members below may move the record's members: take the key out first.
        std::string key;
        if (const auto it = category.find("key"); it != category.end() && it->is_string()) {
            key = it->get<std::string>();
        }
        const bool usable_key = !key.empty();
        if (is_missing(category, "icon")) category["icon"] = "📂";
        if (is_missing(category, "color")) category["color"] = "#2196f3";
        if (is_missing(category, "label")) category["label"] = usable_key ? key : std::string("?");
        if (!usable_key) category["key"] = vault::new_category_key();
        while (seen.contains(category["key"].get_ref<const std::string&>())) {
            category["key"] = vault::new_category_key();
        }
        seen.insert(category["key"].get<std::string>());
    }
    if (categories_.empty()) categories_ = vault::default_categories_copy();
}

void PasswordStore::_migrate_entry_categories() {
    std::vector<std::string> keys;  // a handful: a scan beats hashing every record's category
    for (const auto& category : categories_) {
        if (!category.is_object()) continue;
        const auto it = category.find("key");
        if (it != category.end() && it->is_string()) keys.push_back(it->get<std::string>());
    }
    const auto is_known = [&keys](std::string_view key) {
        return std::find(keys.begin(), keys.end(), key) != keys.end();
    };
    const std::string fallback = fallback_category_key(*this);
    const bool other_known = is_known("other");
    for (Entry& entry : entries_) {
        const auto category = entry.find("category");
        const bool known = !category
                               ? other_known
                               : category->kind == Entry::Kind::Text && is_known(category->value);
        if (!known) entry.set_text("category", fallback);
    }
}

// --- writing ---

void PasswordStore::_save_file(bool over_unreadable) {
    _require_unlocked();
    // Never write over what was not read: another copy's changes are merged in first, and the
    // file is looked at once more right before the rename.
    merge::MergeOutcome taken;
    constexpr int MAX_WRITES = 8;
    for (int attempt = 0; attempt < MAX_WRITES; ++attempt) {
        FileLook look = _look_settled();
        if (look.kind == FileLook::Kind::changed) {
            try {
                bool file_holds_state = false;
                const merge::MergeOutcome outcome =
                    _merge_other_bytes(look.bytes, app::DATA_FILE, false, true, file_holds_state);
                taken.merged = taken.merged || outcome.merged;
                taken.counts.conflicts += outcome.counts.conflicts;
                taken.master_changed_elsewhere =
                    taken.master_changed_elsewhere || outcome.master_changed_elsewhere;
                taken.recovery_changed_elsewhere =
                    taken.recovery_changed_elsewhere || outcome.recovery_changed_elsewhere;
                // The file as merged is what the write must find before its rename.
                continue;
            } catch (const merge::VaultFileBusy&) {
                if (!over_unreadable) throw;
                look.kind = FileLook::Kind::not_whole;
            }
        }
        // Gone (a sync client between taking this file away and putting its own in place) or
        // not whole: waited for above, and never written over; only a restore goes ahead.
        if (look.kind == FileLook::Kind::absent && !over_unreadable) {
            throw merge::VaultFileBusy("the vault file is gone from its place");
        }
        if (look.kind == FileLook::Kind::not_whole && !over_unreadable) {
            throw merge::VaultFileBusy("the vault file cannot be read as a whole vault file");
        }
        if (_write_file(look)) {
            if (taken.merged) {
                taken.changed_elsewhere = true;
                taken.written = true;
                _report_merge(taken);
            }
            return;
        }
    }
    throw merge::VaultFileBusy("the vault file kept changing while it was being written");
}

PasswordStore::FileLook PasswordStore::_look_at_file() const {
    FileLook look;
    // Before anything was read (a new vault) there is nothing to keep.
    if (!seen_) return look;
    try {
        // The common case, the file as last seen, is told in small pieces without a second copy
        // of a large file.
        if (files::holds_exactly(app::DATA_FILE, *seen_->bytes)) {
            look.kind = FileLook::Kind::as_seen;
            return look;
        }
        look.bytes = files::read_all(app::DATA_FILE);
    } catch (...) {
        std::error_code ec;
        const bool there =
            std::filesystem::exists(std::filesystem::symlink_status(app::DATA_FILE, ec));
        look.kind = there || (ec && ec != std::errc::no_such_file_or_directory)
                        ? FileLook::Kind::not_whole
                        : FileLook::Kind::absent;
        std::error_code folder_ec;
        const std::filesystem::path folder = app::DATA_FILE.parent_path();
        if (look.kind == FileLook::Kind::absent && !folder.empty() &&
            !std::filesystem::is_directory(folder, folder_ec)) {
            look.kind = FileLook::Kind::no_folder;
        }
        return look;
    }
    try {
        const Json raw = vault::parse_vault_bytes(look.bytes);
        if (vault::is_structurally_complete(raw)) {
            look.kind = FileLook::Kind::changed;
            return look;
        }
    } catch (...) {
    }
    look.kind = FileLook::Kind::not_whole;
    return look;
}

PasswordStore::FileLook PasswordStore::_look_settled() const {
    for (int looked = 1;; ++looked) {
        FileLook look = _look_at_file();
        const bool unsettled =
            look.kind == FileLook::Kind::absent || look.kind == FileLook::Kind::not_whole;
        if (!unsettled || looked >= settle_looks_) return look;
        // A sync client replacing the file, or writing it in place: give it a moment.
        std::this_thread::sleep_for(settle_pause_);
    }
}

std::pair<merge::KeyStamp, merge::KeyStamp> PasswordStore::_key_stamps() const {
    const long long now_ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch())
            .count();
    // Key members changed here since they were stamped are stamped now.
    auto [master, recovery] = _stamps_of(_copy_key_fields());
    return {
        master.key == history_.master.key ? history_.master : merge::KeyStamp{master.key, now_ms},
        recovery.key == history_.recovery.key ? history_.recovery
                                              : merge::KeyStamp{recovery.key, now_ms}};
}

std::string PasswordStore::_file_bytes(merge::VersionInfo& version) const {
    if (history_.exact) {
        version = *history_.exact;
    } else {
        version = merge::grown_from(merge::new_version_id(), history_.lineage, computer_name_);
    }
    const auto stamps = _key_stamps();
    version.master = stamps.first;
    version.recovery = stamps.second;

    vault::Format2Fields fields;
    {
        std::string payload = _payload_bytes_with(&version);
        ScrubOnExit scrub(payload);
        fields.entries = fernet_->encrypt(payload);
    }
    fields.salt = *salt_;
    fields.master_hash = *master_hash_;
    fields.wrapped_dek_master = *wrapped_dek_master_;
    if (wrapped_dek_recovery_) {
        fields.recovery_salt = recovery_salt_.value_or("");
        fields.recovery_hash = recovery_hash_.value_or("");
        fields.wrapped_dek_recovery = *wrapped_dek_recovery_;
    }
    return vault::format2_bytes(fields);
}

bool PasswordStore::_write_file(const FileLook& expected) {
    _require_unlocked();
    merge::VersionInfo version;
    std::string bytes = _file_bytes(version);

    // A whole vault file that this store did not write (another copy's, before the merge that
    // replaces it) is kept even within the second of an earlier backup; a file that is not a
    // whole vault never becomes a backup generation.
    switch (expected.kind) {
        case FileLook::Kind::as_seen:
            if (seen_->ours) {
                backups::snapshot_current_data_file();
            } else {
                backups::snapshot_current_data_file_always();
            }
            break;
        case FileLook::Kind::changed:
            backups::snapshot_current_data_file_always();
            break;
        case FileLook::Kind::unknown:
            backups::snapshot_current_data_file();
            break;
        case FileLook::Kind::absent:
        case FileLook::Kind::no_folder:
        case FileLook::Kind::not_whole:
            break;
    }
    bool written = true;
    // Without a look (a new vault), or over a damaged file that a restore replaces on purpose.
    if (expected.kind == FileLook::Kind::unknown || expected.kind == FileLook::Kind::not_whole) {
        files::write_atomic(app::DATA_FILE, bytes);
    } else {
        const std::string* held = expected.kind == FileLook::Kind::as_seen   ? seen_->bytes.get()
                                  : expected.kind == FileLook::Kind::changed ? &expected.bytes
                                                                             : nullptr;
        written = files::write_atomic_unless_changed(app::DATA_FILE, bytes, [&] {
            try {
                if (held == nullptr) {
                    std::error_code ec;
                    return !std::filesystem::exists(
                        std::filesystem::symlink_status(app::DATA_FILE, ec));
                }
                return files::holds_exactly(app::DATA_FILE, *held);
            } catch (...) {
                return false;
            }
        });
    }
    if (!written) return false;
    history_.exact = std::move(version);
    history_.lineage = history_.exact->lineage();
    history_.master = history_.exact->master;
    history_.recovery = history_.exact->recovery;
    _remember_file(std::move(bytes), true);
    return true;
}

// --- other copies of the vault file ---

void PasswordStore::_changed() {
    history_.exact.reset();
}

void PasswordStore::_remember_file(std::string bytes, bool ours) {
    auto shared = std::make_shared<const std::string>(std::move(bytes));
    if (history_.exact) {
        auto& known = history_.known;
        const std::string& id = history_.exact->self.id;
        known.erase(std::remove_if(known.begin(), known.end(),
                                   [&](const auto& k) { return k.first == id; }),
                    known.end());
        known.insert(known.begin(), {id, shared});
        if (known.size() > KNOWN_VERSIONS) known.resize(KNOWN_VERSIONS);
    }
    seen_ = std::make_unique<SeenFile>(SeenFile{std::move(shared), ours});
}

void PasswordStore::set_other_vault_resolver(merge::OtherVaultResolver resolver) {
    resolver_ = std::move(resolver);
}

void PasswordStore::set_merge_listener(MergeListener listener) {
    merge_listener_ = std::move(listener);
}

void PasswordStore::set_settle_time(std::chrono::milliseconds pause, int looks) {
    settle_pause_ = pause;
    settle_looks_ = std::max(1, looks);
}

void PasswordStore::set_computer_name(std::string name) {
    computer_name_ = std::move(name);
}

void PasswordStore::_report_merge(const merge::MergeOutcome& outcome) const {
    if (merge_listener_ && outcome.merged) merge_listener_(outcome);
}

bool PasswordStore::file_changed_elsewhere() const {
    if (!is_unlocked()) return false;
    return _look_at_file().kind == FileLook::Kind::changed;
}

merge::MergeOutcome PasswordStore::merge_file_changes() {
    if (!is_unlocked()) return {};
    FileLook look = _look_at_file();
    // Gone, or not (yet) a whole vault file: nothing to take in now.
    if (look.kind != FileLook::Kind::changed) return {};
    bool file_holds_state = false;
    merge::MergeOutcome outcome =
        _merge_other_bytes(look.bytes, app::DATA_FILE, false, false, file_holds_state);
    if (!outcome.cancelled && !outcome.use_other && !file_holds_state) {
        _save_file();
        outcome.written = true;
    }
    _report_merge(outcome);
    return outcome;
}

merge::MergeOutcome PasswordStore::merge_conflict_copy(const std::filesystem::path& copy) {
    _require_unlocked();
    const std::string bytes = files::read_all(copy);
    bool nothing_new = false;
    merge::MergeOutcome outcome = _merge_other_bytes(bytes, copy, true, false, nothing_new);
    if (outcome.cancelled) return outcome;
    // Also a copy whose contents were all here already: the vault file then names it among the
    // versions it grew from, and no PC merges it again.
    if (!nothing_new && !outcome.kept_mine) {
        _save_file();
        outcome.written = true;
    }
    // Taken in (or holding nothing new): it has done its work beside the vault file.
    backups::move_into_backup_folder(copy);
    _report_merge(outcome);
    return outcome;
}

void PasswordStore::restore_backup(const std::filesystem::path& backup) {
    _require_unlocked();
    // Read first: taking in the file's changes writes, and its backup may prune this very file.
    const std::string bytes = files::read_all(backup);
    // What the vault file holds that this store has not read yet goes into the history first:
    // the restore is then a change on top of it, not a version beside it. It is merged in memory
    // only; the restore's own write is the one write.
    if (const FileLook look = _look_at_file(); look.kind == FileLook::Kind::changed) {
        bool file_holds_state = false;
        const merge::MergeOutcome taken =
            _merge_other_bytes(look.bytes, app::DATA_FILE, false, false, file_holds_state);
        if (taken.cancelled || taken.use_other) {
            throw merge::OtherVaultNotMerged(
                "the vault file now holds a vault set up under another data key");
        }
    }
    const Json raw = vault::parse_vault_bytes(bytes);
    const auto format = vault::format_of(raw);
    if (!vault::is_structurally_complete(raw) || !format || *format < vault::CURRENT_FORMAT) {
        throw vault::VaultFileError(
            "このバックアップは保管庫ファイルとして読み取れません（壊れているか、書き込みの途中で"
            "残ったファイルです）。何も変更していません。");
    }
    KeyFields keys = _key_fields_of(raw);
    if (!keys.salt || keys.salt->empty() || keys.master_hash->empty() ||
        keys.wrapped_dek_master->empty()) {
        throw vault::VaultFileError(
            "このバックアップにはマスターパスワードがありません。何も変更していません。");
    }
    EntryList entries;
    Json categories = Json::array();
    try {
        _load_contents(raw, *fernet_, entries, categories);
    } catch (const InvalidToken&) {
        vault::wipe(categories);
        throw vault::VaultFileError(
            "このバックアップはこの保管庫のものではありません。何も変更していません。");
    }
    // The backup's contents and keys in place of the store's, as one change; a failed write puts
    // the store's own back.
    KeyFields previous_keys = _copy_key_fields();
    std::optional<merge::VersionInfo> previous_exact = std::move(history_.exact);
    entries_.swap(entries);
    std::swap(categories_, categories);
    _put_key_fields(std::move(keys));
    _changed();
    try {
        _save_file(/*over_unreadable=*/true);
    } catch (...) {
        entries_.swap(entries);
        std::swap(categories_, categories);
        _put_key_fields(std::move(previous_keys));
        history_.exact = std::move(previous_exact);
        vault::wipe(categories);
        throw;
    }
    EntryList().swap(entries);
    vault::wipe(categories);
}

void PasswordStore::_load_contents(const Json& raw, const Fernet& fernet, EntryList& entries,
                                   Json& categories, merge::VersionInfo* version) {
    _load_contents(raw, decoded_entries_token(raw), fernet, entries, categories, version);
}

void PasswordStore::_load_contents(const Json& raw, const std::optional<std::string>& token,
                                   const Fernet& fernet, EntryList& entries, Json& categories,
                                   merge::VersionInfo* version) {
    PasswordStore loader;
    std::optional<merge::VersionInfo> found;
    const auto it = raw.find("entries");
    if (it == raw.end() || (it->is_string() && it->get_ref<const std::string&>().empty())) {
        loader.categories_ = vault::default_categories_copy();
        loader._normalize_categories();
    } else {
        if (!it->is_string()) throw vault::VaultFileError("member entries is not text");
        if (!token) throw InvalidToken();
        // Decrypting and reading the records run beneath this frame; what they leave on the
        // stack (saved registers included) is wiped on the way out, on failure too.
        struct StackWipe {
            StackWipe() = default;
            StackWipe(const StackWipe&) = delete;
            StackWipe& operator=(const StackWipe&) = delete;
            ~StackWipe() { vault::wipe_stack_below(); }
        } stack_wipe;
        std::optional<Secret> plain = fernet.decrypt_bytes(*token);
        DocumentWithRecords payload = json_text::parse_with_records(
            plain->view(), "entries", json_text::Numbers::keep_as_written, true);
        if (payload.rest.is_object()) {
            const auto v = payload.rest.find(merge::VERSION_MEMBER);
            if (v != payload.rest.end()) {
                found = merge::version_from_json(*v);
                payload.rest.erase(v);
            }
        }
        // The plaintext (megabytes for a large vault) is wiped and freed beside the loading.
        run_beside([&] { plain.reset(); }, [&] { loader._load_payload(std::move(payload)); });
    }
    entries = std::move(loader.entries_);
    loader.entries_.clear();
    vault::wipe(categories);
    categories = std::move(loader.categories_);
    loader.categories_ = Json::array();
    if (version == nullptr) return;
    if (found) {
        *version = std::move(*found);
        return;
    }
    // Written before versions were kept: named after its contents, its keys of unknown age.
    *version = merge::VersionInfo{};
    version->self = {merge::id_of_unversioned(it != raw.end() && it->is_string()
                                                  ? it->get_ref<const std::string&>()
                                                  : std::string()),
                     0};
    std::tie(version->master, version->recovery) = _stamps_of(raw);
}

PasswordStore::OtherVersionRead PasswordStore::_read_other(const std::string& bytes,
                                                           const std::filesystem::path& file,
                                                           bool is_copy, bool during_save,
                                                           OtherVersion& other) {
    Json raw;
    try {
        raw = vault::parse_vault_bytes(bytes);
        const auto format = vault::format_of(raw);
        if (!vault::is_structurally_complete(raw) || !format || *format < vault::CURRENT_FORMAT) {
            return OtherVersionRead::not_a_vault;
        }
        other.keys = _key_fields_of(raw);
    } catch (...) {
        return OtherVersionRead::not_a_vault;
    }
    const auto outer = _stamps_of(other.keys);  // the members outside the payload
    const auto check_keys = [&] {
        other.keys_match = other.version.master.key == outer.first.key &&
                           other.version.recovery.key == outer.second.key;
    };
    // The same data key (a new master password or recovery code elsewhere re-wraps it): the keys
    // in memory open it.
    try {
        _load_contents(raw, *fernet_, other.entries, other.categories, &other.version);
        check_keys();
        return OtherVersionRead::opened;
    } catch (const InvalidToken&) {
    } catch (...) {
        return OtherVersionRead::not_a_vault;
    }
    // A vault set up anew elsewhere: only its own master password opens it.
    if (!resolver_) return OtherVersionRead::cancel;
    merge::OtherVaultQuestion question{file, is_copy, during_save, false};
    for (;;) {
        merge::OtherVaultAnswer answer = resolver_(question);
        switch (answer.choice) {
            case merge::OtherVaultChoice::merge:
                break;
            case merge::OtherVaultChoice::keep_mine:
                return OtherVersionRead::keep_mine;
            case merge::OtherVaultChoice::use_other:
                return during_save || is_copy ? OtherVersionRead::cancel
                                              : OtherVersionRead::use_other;
            case merge::OtherVaultChoice::cancel:
                return OtherVersionRead::cancel;
        }
        if (!answer.password) return OtherVersionRead::cancel;
        try {
            const Secret derived = vault::derive_bytes(answer.password->view(), *other.keys.salt);
            answer.password.reset();
            if (!vault::verifier_accepts(*other.keys.master_hash, derived)) {
                question.after_wrong_password = true;
                continue;
            }
            Secret dek = vault::unwrap_data_key(*other.keys.wrapped_dek_master,
                                                vault::key_from_derived(derived));
            other.fernet = std::make_unique<Fernet>(dek.view());
            other.dek = std::move(dek);
            _load_contents(raw, *other.fernet, other.entries, other.categories, &other.version);
            check_keys();
            return OtherVersionRead::opened;
        } catch (...) {
            return OtherVersionRead::not_a_vault;
        }
    }
}

std::optional<merge::VersionInfo> PasswordStore::_find_base(const merge::VersionInfo& other,
                                                            EntryList& entries,
                                                            Json& categories) const {
    std::unordered_set<std::string> mine;
    for (const merge::VersionRef& r : history_.lineage)
        mine.insert(r.id);
    // The versions both grew from, newest first.
    std::vector<merge::VersionRef> shared;
    for (const merge::VersionRef& r : other.lineage()) {
        if (mine.count(r.id) != 0) shared.push_back(r);
    }
    std::sort(shared.begin(), shared.end(), [](const auto& a, const auto& b) {
        return a.seq != b.seq ? a.seq > b.seq : a.id > b.id;
    });
    if (shared.empty()) return std::nullopt;

    const auto open = [&](const std::string& bytes,
                          const std::string& id) -> std::optional<merge::VersionInfo> {
        merge::VersionInfo version;
        EntryList candidate_entries;
        Json candidate_categories = Json::array();
        try {
            _load_contents(vault::parse_vault_bytes(bytes), *fernet_, candidate_entries,
                           candidate_categories, &version);
        } catch (...) {
            vault::wipe(candidate_categories);
            return std::nullopt;  // damaged, or under another data key
        }
        if (version.self.id != id) {
            vault::wipe(candidate_categories);
            return std::nullopt;
        }
        entries.swap(candidate_entries);
        std::swap(categories, candidate_categories);
        vault::wipe(candidate_categories);
        return version;
    };
    // The backup folder is read only when memory holds none of them, and then once.
    std::optional<std::vector<std::pair<std::string, std::string>>> in_backups;
    for (const merge::VersionRef& r : shared) {
        for (const auto& [id, bytes] : history_.known) {
            if (id != r.id) continue;
            if (auto version = open(*bytes, id)) return version;
        }
        if (!in_backups) {
            in_backups.emplace();
            try {
                for (const auto& [label, path] : backups::list_backups()) {
                    try {
                        std::string bytes = files::read_all(path);
                        merge::VersionInfo version;
                        EntryList ignored;
                        Json ignored_categories = Json::array();
                        _load_contents(vault::parse_vault_bytes(bytes), *fernet_, ignored,
                                       ignored_categories, &version);
                        vault::wipe(ignored_categories);
                        in_backups->emplace_back(version.self.id, std::move(bytes));
                    } catch (...) {
                    }
                }
            } catch (...) {
            }
        }
        for (const auto& [id, bytes] : *in_backups) {
            if (id != r.id) continue;
            if (auto version = open(bytes, id)) return version;
        }
    }
    return std::nullopt;
}

bool PasswordStore::_keep_mine_in_backups() const {
    if (seen_ && seen_->ours) return backups::keep_as_backup(*seen_->bytes);
    merge::VersionInfo version;
    std::string bytes = _file_bytes(version);
    return backups::keep_as_backup(bytes);
}

merge::MergeOutcome PasswordStore::_merge_other_bytes(const std::string& bytes,
                                                      const std::filesystem::path& file,
                                                      bool is_copy, bool during_save,
                                                      bool& file_holds_state) {
    _require_unlocked();
    file_holds_state = false;
    merge::MergeOutcome outcome;
    outcome.changed_elsewhere = true;
    OtherVersion other;
    switch (_read_other(bytes, file, is_copy, during_save, other)) {
        case OtherVersionRead::opened:
            break;
        case OtherVersionRead::not_a_vault:
            if (is_copy) throw vault::VaultFileError("the file is not a readable vault file");
            // Damaged, or still being written by a sync client: nothing to take in, and nothing
            // is written over it.
            if (during_save) {
                throw merge::VaultFileBusy("the vault file cannot be read as a vault of this key");
            }
            outcome.changed_elsewhere = false;
            file_holds_state = true;
            return outcome;
        case OtherVersionRead::keep_mine:
            outcome.kept_mine = true;
            if (is_copy) {
                outcome.cancelled = true;
            } else {
                // This store's contents go over it; the file read goes to the backups first.
                seen_ = std::make_unique<SeenFile>(
                    SeenFile{std::make_shared<const std::string>(bytes), false});
                _changed();
            }
            return outcome;
        case OtherVersionRead::use_other:
            // This PC's version stays restorable.
            if (!_keep_mine_in_backups()) {
                throw merge::BackupsUnavailable("this vault could not be kept in the backups");
            }
            outcome.use_other = true;
            return outcome;
        case OtherVersionRead::cancel:
            if (during_save) {
                throw merge::OtherVaultNotMerged(
                    "the vault file now holds a vault set up under another data key");
            }
            outcome.cancelled = true;
            return outcome;
    }

    const merge::VersionInfo& ov = other.version;
    const bool same_data_key = other.fernet == nullptr;
    const bool mine_exact = history_.exact.has_value();
    const auto in_lineage = [this](const std::string& id) {
        return std::any_of(history_.lineage.begin(), history_.lineage.end(),
                           [&](const merge::VersionRef& r) { return r.id == id; });
    };

    // The version this store holds, or one it grew from (an older copy put back): nothing to take
    // in, and nothing of this store's to give up.
    if (same_data_key && in_lineage(ov.self.id)) {
        outcome.changed_elsewhere = !(mine_exact && history_.exact->self.id == ov.self.id);
        if (is_copy) {
            file_holds_state = true;
        } else {
            // The same version written again (the other PC merged the same two) is kept as
            // read; over an older one this store's goes back.
            seen_ = std::make_unique<SeenFile>(
                SeenFile{std::make_shared<const std::string>(bytes), false});
            file_holds_state = !outcome.changed_elsewhere && other.keys_match;
        }
        return outcome;
    }

    // The base: the newest version both grew from. For a version that grew from this store's
    // own, that is the store's contents themselves.
    EntryList base_entries;
    Json base_categories = Json::array();
    std::optional<merge::VersionInfo> base;
    const bool fast_forward = same_data_key && mine_exact && !during_save &&
                              ov.includes(history_.exact->self.id) && other.keys_match;
    if (same_data_key && !fast_forward) base = _find_base(ov, base_entries, base_categories);

    merge::MergeResult result;
    // Two PCs merging the same two versions at once must write the same version: the one of the
    // computer with the smaller name (then the smaller id) leads on both.
    const bool canonical = same_data_key && mine_exact && !during_save && !fast_forward;
    const bool swapped = canonical && std::tie(history_.exact->pc, history_.exact->self.id) >
                                          std::tie(ov.pc, ov.self.id);
    if (fast_forward) {
        result.entries = other.entries;
        result.categories = other.categories;
        result.counts.categories_changed = result.categories != categories_;
    } else if (swapped) {
        result =
            merge::three_way({base_entries, base_categories}, {other.entries, other.categories},
                             {entries_, categories_}, merge::twin_suffix(history_.exact->pc));
    } else {
        result = merge::three_way({base_entries, base_categories}, {entries_, categories_},
                                  {other.entries, other.categories}, merge::twin_suffix(ov.pc));
    }
    EntryList().swap(base_entries);
    vault::wipe(base_categories);

    // The keys, each way into the data key on its own: the side that changed it since the base
    // wins; when both did, the later change. A vault set up anew elsewhere brings its own.
    // This store's own, as they are in memory now (a change not yet saved included).
    std::tie(history_.master, history_.recovery) = _key_stamps();
    const merge::KeyStamp* base_master = base ? &base->master : nullptr;
    const merge::KeyStamp* base_recovery = base ? &base->recovery : nullptr;
    if (fast_forward) {
        base_master = &history_.master;
        base_recovery = &history_.recovery;
    }
    // A conflict copy of a vault set up anew elsewhere gives its entries only.
    const bool other_vault_keys = !same_data_key && !is_copy;
    const bool take_master =
        other_vault_keys || (same_data_key && other.keys_match &&
                             merge::take_other_key(base_master, history_.master, ov.master));
    const bool take_recovery =
        other_vault_keys || (same_data_key && other.keys_match &&
                             merge::take_other_key(base_recovery, history_.recovery, ov.recovery));

    const bool contents_change =
        !merge::same_contents({result.entries, result.categories}, {entries_, categories_});
    // What the merge takes away from this store's contents must stay restorable: this store's
    // version goes into the backups first, and without a backup folder nothing is taken away.
    if (contents_change) {
        const bool removes = merge::removed_records({entries_, categories_},
                                                    {result.entries, result.categories}) > 0;
        if (!_keep_mine_in_backups() && removes) {
            throw merge::BackupsUnavailable(
                "the backup folder cannot be written; nothing was taken in");
        }
    }
    entries_ = std::move(result.entries);
    vault::wipe(categories_);
    categories_ = std::move(result.categories);
    _migrate_entry_categories();
    if (other_vault_keys) {
        fernet_ = std::move(other.fernet);
        dek_ = std::move(other.dek);
    }
    if (take_master) {
        outcome.master_changed_elsewhere = same_data_key && ov.master.key != history_.master.key;
        salt_ = other.keys.salt;
        master_hash_ = other.keys.master_hash;
        wrapped_dek_master_ = other.keys.wrapped_dek_master;
        history_.master = ov.master;
    }
    if (take_recovery) {
        outcome.recovery_changed_elsewhere =
            same_data_key && ov.recovery.key != history_.recovery.key;
        recovery_salt_ = other.keys.recovery_salt;
        recovery_hash_ = other.keys.recovery_hash;
        wrapped_dek_recovery_ = other.keys.wrapped_dek_recovery;
        history_.recovery = ov.recovery;
    }
    outcome.counts = result.counts;
    outcome.merged = contents_change || take_master || take_recovery || !same_data_key;

    // The history: the other version's joins this store's.
    const std::vector<merge::VersionRef> ours = history_.lineage;
    if (fast_forward) {
        history_.exact = ov;
        history_.lineage = ov.lineage();
    } else {
        history_.lineage = merge::merge_lineages(ours, ov.lineage());
        if (canonical) {
            // Id and computer the same on every PC that makes this merge: the leading side's.
            merge::VersionInfo merged =
                merge::grown_from(merge::merged_version_id(history_.exact->self.id, ov.self.id,
                                                           base ? base->self.id : std::string()),
                                  history_.lineage, swapped ? ov.pc : history_.exact->pc);
            merged.master = history_.master;
            merged.recovery = history_.recovery;
            history_.exact = std::move(merged);
        } else {
            history_.exact.reset();
        }
    }
    if (fast_forward) {
        if (!is_copy) {
            _remember_file(bytes, false);
            file_holds_state = true;
        }
        return outcome;
    }
    // The version read is a base of the merges to come; for the vault file it is also what the
    // write that follows must find before its rename.
    auto read = std::make_shared<const std::string>(bytes);
    if (same_data_key) {
        history_.known.insert(history_.known.begin(), {ov.self.id, read});
        if (history_.known.size() > KNOWN_VERSIONS) history_.known.resize(KNOWN_VERSIONS);
    }
    if (!is_copy) seen_ = std::make_unique<SeenFile>(SeenFile{std::move(read), false});
    return outcome;
}

std::string fallback_category_key(const PasswordStore& store) {
    return category_list::fallback_key(store.categories());
}

// --- entries and categories (the rules live in entries.cpp and categories.cpp) ---

void PasswordStore::upsert_entry(std::optional<std::size_t> idx, const Json& data) {
    _require_unlocked();
    entry_list::upsert(entries_, idx, data, Clock::now_local(ENTRY_UPDATED_PATTERN));
    save();
}

void PasswordStore::delete_entry(std::size_t idx) {
    _require_unlocked();
    entry_list::erase(entries_, idx);
    save();
}

bool PasswordStore::add_category(std::string_view label) {
    _require_unlocked();
    if (!category_list::add(categories_, label)) return false;
    save();
    return true;
}

bool PasswordStore::rename_category(std::string_view key, std::string_view new_label) {
    _require_unlocked();
    if (!category_list::rename(categories_, key, new_label)) return false;
    save();
    return true;
}

bool PasswordStore::delete_category(std::string_view key, std::string_view move_to) {
    _require_unlocked();
    if (!category_list::remove(categories_, entries_, key, move_to)) return false;
    save();
    return true;
}

bool PasswordStore::move_category(std::string_view key, int delta) {
    _require_unlocked();
    if (!category_list::move(categories_, key, delta)) return false;
    save();
    return true;
}

void PasswordStore::ensure_category_key(std::string_view key) {
    _changed();
    category_list::ensure_key(categories_, key);
}

// --- export and import (the rules live in export_import.cpp) ---

void PasswordStore::export_json(const std::string& path, std::string_view password) const {
    _require_unlocked();
    export_import::write_export_file(files::path_from_utf8(path),
                                     export_import::encrypted_export_bytes(entries_, password));
}

void PasswordStore::export_json_plain(const std::string& path) const {
    _require_unlocked();
    std::string bytes = export_import::plain_export_bytes(entries_);
    ScrubOnExit scrub(bytes);
    export_import::write_export_file(files::path_from_utf8(path), bytes);
}

Json PasswordStore::parse_import_file(const std::string& path,
                                      const std::optional<Secret>& password) const {
    return export_import::parse_import_file(files::path_from_utf8(path), password);
}

std::pair<std::string, std::string> PasswordStore::_dup_key(const Json& e) {
    return export_import::dup_key(e);
}

std::vector<std::pair<Json, std::size_t>> PasswordStore::find_duplicates(
    const Json& imported) const {
    return export_import::find_duplicates(entries_, imported);
}

std::tuple<int, int, int> PasswordStore::apply_import(const Json& imported,
                                                      std::string_view on_duplicate) {
    _require_unlocked();
    const auto counts = export_import::apply_import(entries_, categories_, imported, on_duplicate);
    _migrate_entry_categories();
    save();
    return counts;
}

std::tuple<int, int, int> PasswordStore::apply_import(const Json& imported,
                                                      std::string_view on_duplicate,
                                                      const Json& new_categories) {
    _require_unlocked();
    export_import::validate_import_list(imported);
    Json categories = categories_;
    for (const Json& category : new_categories)
        categories.push_back(category);
    const auto counts = export_import::apply_import(entries_, categories, imported, on_duplicate);
    categories_ = std::move(categories);
    _migrate_entry_categories();
    save();
    return counts;
}

std::size_t PasswordStore::export_csv(const std::string& path) const {
    _require_unlocked();
    import_formats::CsvExport csv = import_formats::csv_export_bytes(entries_);
    ScrubOnExit scrub(csv.bytes);
    export_import::write_export_file(files::path_from_utf8(path), csv.bytes);
    return csv.left_out;
}

}  // namespace kiv

/*
 * Keeps the unlocked vault's keys, entries, categories and file trail consistent with each other
 * while they are unlocked, changed and locked. Operations that replace everything move the old
 * state aside with _take_state, while changes to an open vault run inside _all_or_nothing, which
 * works on a copy kept for rollback. In both cases an exception brings the old state back through
 * _put_state. Changes that are to be written go through _save_changes, which marks the contents as
 * changed before _save_file writes them, so the write gets a version of its own.
 */
#include "vault/store/password_store.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "app/data_file.h"
#include "base/clock.h"
#include "vault/files/atomic_file.h"
#include "vault/files/private_folders.h"
#include "vault/model/categories.h"
#include "vault/model/default_categories.h"
#include "vault/model/entries.h"
#include "vault/model/vault_file.h"
#include "vault/model/wipe.h"
#include "vault/store/payload.h"

namespace kiv {

// One snapshot of everything that has to change together. Contents without their matching keys or
// trail would be encrypted or compared against the wrong file, so the four members travel as a
// unit.
struct PasswordStore::State {
    KeyRing keys;
    EntryList entries;
    Json categories = Json::array();
    OtherCopies::Trail trail;

    State() = default;
    State(State&&) = default;
    // Assigning over a filled State would replace its categories without the wipe that the
    // destructor does, so a State can only be constructed, moved from and destroyed.
    State& operator=(State&&) = delete;
    State(const State&) = delete;
    ~State() { vault::wipe(categories); }
};

PasswordStore::PasswordStore() = default;

PasswordStore::~PasswordStore() {
    _wipe_data();
}

// --- the vault file ---

bool PasswordStore::file_exists() const {
    // symlink_status looks at the link itself, so a link whose target is missing still counts as
    // an existing vault file. The error code overload keeps a failed lookup from throwing.
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(app::DATA_FILE, ec));
}

Json PasswordStore::_read_raw() const {
    return vault::parse_vault_bytes(files::read_all(app::DATA_FILE));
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

// Asks the file and not keys_, so it also answers while the store is locked. A missing member, a
// non-string, an empty string and an unreadable file all give false.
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
    state.keys = std::exchange(keys_, KeyRing{});
    state.entries = std::move(entries_);
    state.categories = std::move(categories_);
    // A moved-from container is valid but its contents are unspecified, so both lists are set to
    // empty explicitly.
    entries_.clear();
    categories_ = Json::array();
    state.trail = copies_.take_trail();
    return state;
}

PasswordStore::State PasswordStore::_copy_state() const {
    State state;
    state.keys = keys_.copy();
    state.entries = entries_;
    state.categories = categories_;
    state.trail = copies_.copy_trail();
    return state;
}

void PasswordStore::_put_state(State&& state) {
    // Wiping first matters after a failed step: the moves below would otherwise replace the
    // half-changed secrets without clearing the categories.
    _wipe_data();
    keys_ = std::exchange(state.keys, KeyRing{});
    entries_ = std::move(state.entries);
    categories_ = std::move(state.categories);
    state.entries.clear();
    state.categories = Json::array();
    copies_.put_trail(std::move(state.trail));
}

// The lock check comes before the copy, so a locked store throws without running `step`. Only
// memory is rolled back, not the file, which is why a step makes its changes first and writes
// last.
void PasswordStore::_all_or_nothing(const std::function<void()>& step) {
    _require_unlocked();
    State before = _copy_state();
    try {
        step();
    } catch (...) {
        _put_state(std::move(before));
        throw;
    }
}

void PasswordStore::_require_unlocked() const {
    keys_.require_open();
}

void PasswordStore::_wipe_data() {
    // The swap hands the records to a temporary that dies at the end of this statement, so they
    // are destroyed now and not at some later reuse of the list. Keys and trail are untouched;
    // lock() drops those separately.
    EntryList().swap(entries_);  // each record wipes itself
    vault::wipe(categories_);
    categories_ = Json::array();
}

void PasswordStore::_changed() {
    copies_.changed();
}

// --- lifecycle ---

std::optional<Secret> PasswordStore::setup(std::string_view master, bool want_recovery) {
    // A failed save puts everything back: the new keys and the empty vault belong together, and
    // the store must not hold keys the file does not.
    State previous = _take_state();
    // Taking the state also emptied the trail, so the save finds nothing read yet and writes
    // without comparing the file to an earlier one. The data key has to exist before it can be
    // wrapped for the master password, and _save_file requires an open key ring.
    try {
        categories_ = vault::default_categories_copy();
        keys_ = KeyRing::with_new_data_key();
        std::optional<Secret> code = keys_.wrap_for_new_master(master, want_recovery);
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

// A wrong password, a missing file and a damaged one all answer false. The key ring is opened
// apart from the store, so a failure there leaves the current state alone.
bool PasswordStore::login(std::string_view master) {
    pending_recovery_code.reset();
    try {
        std::optional<KeyUnlock> unlock = KeyRing::open_with_master(master);
        return unlock && _take_unlocked(std::move(*unlock));
    } catch (...) {
        return false;
    }
}

bool PasswordStore::unlock_with_recovery_code(std::string_view code) {
    try {
        std::optional<KeyUnlock> unlock = KeyRing::open_with_recovery_code(code);
        return unlock && _take_unlocked(std::move(*unlock));
    } catch (...) {
        return false;
    }
}

bool PasswordStore::_take_unlocked(KeyUnlock&& unlock) {
    // From here on the store is rebuilt from the file; any failure puts the old state back.
    State previous = _take_state();
    try {
        // The order counts: decrypting the entries needs the keys in place, and loading restarts
        // the trail, so the file's bytes are remembered only afterwards. The legacy upgrade comes
        // last because its save compares the file with those remembered bytes. If that save fails,
        // the whole unlock is undone.
        keys_ = std::move(unlock.keys);
        _load_file_entries(unlock.file.raw, unlock.file.token);
        copies_.remember(std::move(unlock.file.bytes), true);
        if (unlock.legacy_kek) _upgrade_legacy_format(*unlock.legacy_kek);
        return true;
    } catch (...) {
        _put_state(std::move(previous));
        return false;
    }
}

void PasswordStore::_load_file_entries(const Json& raw, const std::optional<std::string>& token) {
    // Decoding goes into locals, so a bad token or payload throws before the store's own lists are
    // touched.
    EntryList entries;
    Json categories = Json::array();
    merge::VersionInfo version;
    payload::load_contents(raw, token, keys_.cipher(), entries, categories, &version);
    _wipe_data();
    entries_ = std::move(entries);
    categories_ = std::move(categories);
    copies_.loaded(raw, std::move(version));
}

void PasswordStore::_upgrade_legacy_format(const Secret& master_kek) {
    Secret code = keys_.upgrade_legacy(master_kek);
    _changed();
    _save_file();
    // Published only after the save: a code from a failed upgrade would open no file.
    pending_recovery_code = std::move(code);
}

std::optional<Secret> PasswordStore::set_new_master_password(std::string_view new_master,
                                                             bool lock_out_old) {
    std::optional<Secret> code;
    _all_or_nothing([&] {
        if (lock_out_old) {
            // The key change token names the version the new key is first written as.
            keys_ = keys_.with_new_data_key_for(new_master, has_recovery_code(),
                                                copies_.name_next_version(), code);
        } else {
            code = keys_.wrap_for_new_master(new_master, has_recovery_code());
        }
        _save_changes();
    });
    // Reached only when the write succeeded, since a failure leaves by the exception above with
    // the old key ring restored.
    keys_.forget_superseded();
    return code;
}

Secret PasswordStore::enable_recovery() {
    Secret code;
    _all_or_nothing([&] {
        code = keys_.issue_recovery_code();
        _save_changes();
    });
    return code;
}

void PasswordStore::disable_recovery() {
    _all_or_nothing([&] {
        keys_.withdraw_recovery_code();
        _save_changes();
    });
}

void PasswordStore::save() {
    // With nothing edited this still writes a new version, because _save_changes clears the exact
    // version first.
    _all_or_nothing([&] { _save_changes(); });
}

void PasswordStore::_save_changes() {
    _changed();
    _save_file();
}

void PasswordStore::lock() {
    keys_.forget_data_key();
    _wipe_data();
    copies_.forget();
}

// --- payload ---

std::string PasswordStore::_payload_bytes() const {
    return payload::text(entries_, categories_, nullptr);
}

void PasswordStore::_load_payload(Json raw) {
    EntryList entries;
    Json categories;  // null: the defaults
    payload::read(std::move(raw), entries, categories);
    _load_payload_lists(std::move(entries), std::move(categories));
}

void PasswordStore::_load_payload(DocumentWithRecords document) {
    EntryList entries;
    Json categories;  // null: the defaults
    payload::read(std::move(document), entries, categories);
    _load_payload_lists(std::move(entries), std::move(categories));
}

// Replaces the lists in memory and saves nothing. Categories are normalized before the entries are
// migrated, because the migration works against the final category list.
void PasswordStore::_load_payload_lists(EntryList&& entries, Json&& categories) {
    _wipe_data();
    _changed();
    entries_ = std::move(entries);
    categories_ = categories.is_null() ? vault::default_categories_copy() : std::move(categories);
    _normalize_categories();
    _migrate_entry_categories();
}

void PasswordStore::_normalize_categories() {
    payload::normalize_categories(categories_);
}

void PasswordStore::_migrate_entry_categories() {
    payload::migrate_entry_categories(entries_, categories_);
}

std::string fallback_category_key(const PasswordStore& store) {
    return category_list::fallback_key(store.categories());
}

// --- entries and categories (the rules live in entries.cpp and categories.cpp) ---

void PasswordStore::upsert_entry(std::optional<std::size_t> idx, const Json& data) {
    _all_or_nothing([&] {
        entry_list::upsert(entries_, idx, data, Clock::now_local(ENTRY_UPDATED_PATTERN));
        _save_changes();
    });
}

void PasswordStore::delete_entry(std::size_t idx) {
    _all_or_nothing([&] {
        entry_list::erase(entries_, idx);
        _save_changes();
    });
}

// When `change` answers false there is no write and no rollback, so it must leave both lists as
// they were in that case. A failed save is thrown, so false means only that nothing changed.
bool PasswordStore::_change_categories(const std::function<bool()>& change) {
    bool changed = false;
    _all_or_nothing([&] {
        changed = change();
        if (changed) _save_changes();
    });
    return changed;
}

bool PasswordStore::add_category(std::string_view label) {
    return _change_categories([&] { return category_list::add(categories_, label); });
}

bool PasswordStore::rename_category(std::string_view key, std::string_view new_label) {
    return _change_categories([&] { return category_list::rename(categories_, key, new_label); });
}

bool PasswordStore::delete_category(std::string_view key, std::string_view move_to) {
    return _change_categories(
        [&] { return category_list::remove(categories_, entries_, key, move_to); });
}

bool PasswordStore::move_category(std::string_view key, int delta) {
    return _change_categories([&] { return category_list::move(categories_, key, delta); });
}

// Works in memory only, without a save or a rollback of its own; a key added here reaches the file
// with a later save.
void PasswordStore::ensure_category_key(std::string_view key) {
    _changed();
    category_list::ensure_key(categories_, key);
}

}  // namespace kiv

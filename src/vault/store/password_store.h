#pragma once

// The single owner of the unlocked vault: data key, decrypted entries and categories, and the
// non-secret members of the vault file needed to write it back. It never holds the master
// password or the recovery code. Every change is written to the vault file before returning.
// The keys and the ways into them are KeyRing's (key_ring.h); what other copies of the vault file
// bring is OtherCopies' (other_copies.h); the payload's rules are in payload.h. The store puts
// them together: password_store.cpp unlocks, changes and loads, password_store_sync.cpp writes
// and takes in other copies, password_store_transfer.cpp exports and imports.
//
// Errors: login / unlock_with_recovery_code / category operations answer false; operations that
// write pass the write error on as an exception (std::system_error or std::runtime_error, such as
// merge::VaultFileBusy) after putting the store back as it was before the operation: a change
// that could not be written is not kept, so no later save writes it.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vault/crypto/secret.h"
#include "vault/merge/other_vault.h"
#include "vault/model/entry.h"
#include "vault/model/json_text.h"
#include "vault/store/key_ring.h"
#include "vault/store/other_copies.h"
#include "vault/transfer/export_import.h"

namespace kiv {
namespace test {
struct StorePeer;
}

class PasswordStore {
public:
    PasswordStore();
    ~PasswordStore();
    PasswordStore(const PasswordStore&) = delete;
    PasswordStore& operator=(const PasswordStore&) = delete;

    // --- the vault file (reads DATA_FILE each time) ---
    bool file_exists() const;
    std::optional<long long> file_format() const;
    bool is_file_readable() const;

    // --- lifecycle ---
    std::optional<Secret> setup(std::string_view master, bool want_recovery = true);
    bool login(std::string_view master);
    bool unlock_with_recovery_code(std::string_view code);
    // A new master password (and a new recovery code when there is one, answered). With
    // `lock_out_old`, also a new data key, the whole vault encrypted under it: the old password
    // (and the old code) then opens no version written from now on, only the files written before
    // (the backups among them). The vault file then names the change, under the old data key, so
    // that another PC with the vault open asks for the new password instead of taking the file
    // for a vault set up anew. One write; when it fails, the keys, the code and the file stay as
    // they were.
    std::optional<Secret> set_new_master_password(std::string_view new_master,
                                                  bool lock_out_old = false);
    bool recovery_available() const;
    Secret enable_recovery();
    void disable_recovery();
    // Writes the contents as they are (taking in what another copy wrote first).
    void save();
    void lock();
    bool is_unlocked() const { return keys_.is_open(); }
    bool has_recovery_code() const { return keys_.has_recovery_code(); }

    // Set by the legacy upgrade; the login window takes it (and resets it) to show the code.
    std::optional<Secret> pending_recovery_code;

    // --- entries (records whose unknown members survive) and categories (ordered JSON) ---
    const EntryList& entries() const { return entries_; }
    const Json& categories() const { return categories_; }

    void upsert_entry(std::optional<std::size_t> idx, const Json& data);
    void delete_entry(std::size_t idx);
    bool add_category(std::string_view label);
    bool rename_category(std::string_view key, std::string_view new_label);
    bool delete_category(std::string_view key, std::string_view move_to);
    bool move_category(std::string_view key, int delta);
    void ensure_category_key(std::string_view key);

    // --- export and import (paths as UTF-8 text) ---
    void export_json(const std::string& path, std::string_view password) const;
    void export_json_plain(const std::string& path) const;
    Json parse_import_file(const std::string& path, const std::optional<Secret>& password) const;
    std::vector<std::pair<Json, std::size_t>> find_duplicates(const Json& imported) const;
    ImportCounts apply_import(const Json& imported,
                              DuplicateChoice on_duplicate = DuplicateChoice::skip);
    // The same for entries from another program that bring categories of their own: the new
    // category records are appended first, then the entries are taken in; one save. With
    // `carried` (one list per entry: the members its file carries), an overwrite puts in only
    // those and keeps the rest of the existing entry (export_import::overwritten_entry).
    ImportCounts apply_import(const Json& imported, DuplicateChoice on_duplicate,
                              const Json& new_categories,
                              const std::vector<export_import::CarriedMembers>& carried = {});
    // Logins as CSV for browsers and other password managers (owner-only file, as the plain
    // export); answers how many cards and bank accounts had no place in it and were left out.
    std::size_t export_csv(const std::string& path) const;

    // --- other copies of the vault file (a vault kept in a synced folder) ---
    // The store remembers the vault file as it last read or wrote it. Before every write it reads
    // the file again; when another copy has replaced it, the store merges that copy's contents
    // into its own (three-way, against what it last read or wrote: vault/merge) and writes the
    // merged vault through the usual write path. A copy under another data key goes to the
    // resolver first; without one (or on cancel) the save throws merge::OtherVaultNotMerged and
    // writes nothing.
    void set_other_vault_resolver(merge::OtherVaultResolver resolver);
    // Told of every merge that took something in (by the watcher's call, a conflict copy, or a
    // save that met another copy's change), after the merged vault was written.
    using MergeListener = OtherCopies::MergeListener;
    void set_merge_listener(MergeListener listener);
    // How long a save waits for a vault file that is absent, unreadable or not a whole vault
    // (a sync client replacing or still writing it) before it looks again, and how often it
    // looks. Tests shorten it.
    void set_settle_time(std::chrono::milliseconds pause, int looks);
    // The name the versions this store writes carry (the computer's own by default); the other
    // PCs name their copy of an entry both changed after it.
    void set_computer_name(std::string name);
    // True when the vault file's bytes differ from those this store last read or wrote.
    bool file_changed_elsewhere() const;
    // Takes in what another copy wrote to the vault file: merges it and writes the merged vault
    // when it differs from the file's contents. Nothing happens when the file is as last seen,
    // gone, or not (yet) a whole vault file (a sync client may still be writing it). Throws write
    // errors, as a save does.
    merge::MergeOutcome merge_file_changes();
    // Merges a conflict copy (see merge::find_conflict_copies) in and saves; after that save the
    // copy is moved into the backup folder. A copy that is not a readable vault throws.
    merge::MergeOutcome merge_conflict_copy(const std::filesystem::path& copy);
    // Puts a backup's contents and keys back as a new version of the vault (so that it reaches
    // the other PCs as a change), after taking in what the vault file holds that this store has
    // not read. A backup that does not open under this vault's data key throws, and nothing is
    // written.
    void restore_backup(const std::filesystem::path& backup);

private:
    // The tests' door to the operations below (store_test_peer.h).
    friend struct test::StorePeer;
    struct State;

    // --- the vault file ---
    Json _read_raw() const;  // throws on read or parse errors

    // --- internals named after the file format ---
    std::string _payload_bytes() const;
    // Takes the parsed payload over (moved in where the caller can spare it) and wipes what is
    // left of it.
    void _load_payload(Json raw);
    void _load_payload(DocumentWithRecords document);
    // The lists of a payload read (categories null: the defaults) in place of the store's.
    void _load_payload_lists(EntryList&& entries, Json&& categories);
    void _normalize_categories();
    void _migrate_entry_categories();
    static std::pair<std::string, std::string> _dup_key(const Json& e);

    // --- state handling ---
    // Moves every field out into a State, leaving the store locked and empty; _copy_state copies
    // them; _put_state wipes what the store holds now and moves the State back in.
    State _take_state();
    State _copy_state() const;
    void _put_state(State&& state);
    // Runs `step` (a change and its write) as one: when it throws, the store is put back exactly
    // as it was before (contents, keys, the vault file as last seen) and the error passes on.
    // The copy kept meanwhile holds secrets; it goes, wiped, when the step ends.
    void _all_or_nothing(const std::function<void()>& step);
    void _require_unlocked() const;
    void _wipe_data();
    // The store in the state of an unlocked vault file: a failure puts the state before back.
    bool _take_unlocked(KeyUnlock&& unlock);
    void _load_file_entries(const Json& raw, const std::optional<std::string>& token);
    void _upgrade_legacy_format(const Secret& master_kek);
    // The contents in memory are no longer exactly the version they were read or written as.
    void _changed();
    // Writes the contents as a new version (within a step of _all_or_nothing).
    void _save_changes();
    // A category operation: `change` answers whether it changed anything; when it did, the
    // change is saved, all or nothing.
    bool _change_categories(const std::function<bool()>& change);
    // The store's contents and keys for the other-copy logic.
    VaultInMemory _in_memory() { return {entries_, categories_, keys_}; }

    // --- writing (password_store_sync.cpp) ---
    // Writes the store's state as the next version. `over_unreadable`: a file that cannot be read
    // as a vault is written over (a restore) instead of waited for.
    void _save_file(bool over_unreadable = false);
    // Encrypts and writes the store's state as the next version (backup first: one of every
    // earlier file when that file was not this store's), unless the vault file no longer holds
    // what `expected` saw (then nothing is written and the answer is false).
    bool _write_file(const OtherCopies::FileLook& expected);
    // The restore of a backup's vault file (`bytes`) after taking in what the vault file holds,
    // within a step of _all_or_nothing.
    void _restore_from_bytes(const std::string& bytes);

    KeyRing keys_;
    EntryList entries_;
    Json categories_ = Json::array();
    OtherCopies copies_;
};

// "other" when such a category exists, else the first category's key, else "other".
std::string fallback_category_key(const PasswordStore& store);

}  // namespace kiv

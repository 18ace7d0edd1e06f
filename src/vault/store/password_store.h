#pragma once

// The single owner of the unlocked vault: data key, decrypted entries and categories, and the
// non-secret members of the vault file needed to write it back. It never holds the master
// password or the recovery code. Every change is written to the vault file before returning.
//
// Errors: login / unlock_with_recovery_code / category operations answer false; operations that
// write pass the write error on as an exception (std::system_error or std::runtime_error) after
// the change is made in memory.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "vault/crypto/fernet.h"
#include "vault/crypto/secret.h"
#include "vault/merge/other_vault.h"
#include "vault/merge/version_history.h"
#include "vault/model/entry.h"
#include "vault/model/json_text.h"

namespace kiv {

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
    Json _read_raw() const;  // throws on read or parse errors

    // --- lifecycle ---
    std::optional<Secret> setup(std::string_view master, bool want_recovery = true);
    bool login(std::string_view master);
    bool unlock_with_recovery_code(std::string_view code);
    std::optional<Secret> set_new_master_password(std::string_view new_master);
    bool recovery_available() const;
    Secret enable_recovery();
    void disable_recovery();
    void save();
    void lock();
    bool is_unlocked() const { return fernet_ != nullptr; }
    bool has_recovery_code() const { return wrapped_dek_recovery_.has_value(); }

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
    static std::pair<std::string, std::string> _dup_key(const Json& e);
    std::vector<std::pair<Json, std::size_t>> find_duplicates(const Json& imported) const;
    // (added, skipped, overwritten)
    std::tuple<int, int, int> apply_import(const Json& imported,
                                           std::string_view on_duplicate = "skip");
    // The same for entries from another program that bring categories of their own: the new
    // category records are appended first, then the entries are taken in; one save.
    std::tuple<int, int, int> apply_import(const Json& imported, std::string_view on_duplicate,
                                           const Json& new_categories);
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
    using MergeListener = std::function<void(const merge::MergeOutcome&)>;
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

    // --- internals named after the file format ---
    std::string _payload_bytes() const;
    // Takes the parsed payload over (moved in where the caller can spare it) and wipes what is
    // left of it.
    void _load_payload(Json raw);
    void _load_payload(DocumentWithRecords payload);
    void _normalize_categories();
    void _migrate_entry_categories();
    // Writes the store's state as the next version. `over_unreadable`: a file that cannot be read
    // as a vault is written over (a restore) instead of waited for.
    void _save_file(bool over_unreadable = false);

private:
    struct KeyFields;
    struct State;
    struct SeenFile;
    struct OtherVersion;
    struct FileLook;
    enum class OtherVersionRead;
    // Where the contents in memory came from: the versions they include (newest first) and,
    // while they are exactly one version (as read, written, or merged and about to be written),
    // that version. Each change made here clears `exact`; the next write is then a new version
    // grown from `lineage`.
    struct History {
        std::vector<merge::VersionRef> lineage;
        std::optional<merge::VersionInfo> exact;
        // The stamps of the key members in memory.
        merge::KeyStamp master;
        merge::KeyStamp recovery;
        // Vault files of versions this store read or wrote (encrypted, as on disk), newest first:
        // the bases of the merges to come.
        std::vector<std::pair<std::string, std::shared_ptr<const std::string>>> known;
    };
    // Moves every field out into a State, leaving the store locked and empty; _put_state wipes
    // what the store holds now and moves the State back in.
    State _take_state();
    void _put_state(State&& state);
    KeyFields _copy_key_fields() const;
    // A vault file's key members (throws VaultFileError for one of the wrong kind), and the stamps
    // of key members, of unknown age (for a file: none when its members cannot be read).
    static KeyFields _key_fields_of(const Json& raw);
    static std::pair<merge::KeyStamp, merge::KeyStamp> _stamps_of(const KeyFields& keys);
    static std::pair<merge::KeyStamp, merge::KeyStamp> _stamps_of(const Json& raw);
    std::optional<Secret> _wrap_for_new_master(std::string_view master, bool issue_recovery_code);
    void _put_key_fields(KeyFields&& keys);
    void _require_unlocked() const;
    bool _try_login(std::string_view master);
    bool _try_unlock_with_recovery_code(std::string_view code);
    void _take_recovery_members(const Json& raw);
    // `token` is the entries token already Base64-decoded (nothing when it is not Base64).
    void _load_file_entries(const Json& raw, const std::optional<std::string>& token);
    void _upgrade_legacy_format(const Secret& master_kek);
    void _wipe_data();
    // The contents in memory are no longer exactly the version they were read or written as.
    void _changed();
    // The vault file as it is now (without waiting), and the same after waiting for a file that
    // is absent, unreadable or not a whole vault to settle.
    FileLook _look_at_file() const;
    FileLook _look_settled() const;
    // The stamps of the key members in memory: as stamped, or stamped now when changed since.
    std::pair<merge::KeyStamp, merge::KeyStamp> _key_stamps() const;
    // The payload's text, with `version` after the contents when given.
    std::string _payload_bytes_with(const merge::VersionInfo* version) const;
    // The vault file of the store's state as the next version; `version` is set to it.
    std::string _file_bytes(merge::VersionInfo& version) const;
    // Encrypts and writes the store's state as the next version (backup first: one of every
    // earlier file when that file was not this store's), unless the vault file no longer holds
    // what `expected` saw (then nothing is written and the answer is false).
    bool _write_file(const FileLook& expected);
    void _remember_file(std::string bytes, bool ours);
    // Merges another copy of the vault file (`bytes`, read from `file`) into the store.
    // `file_holds_state` tells afterwards whether the file as read is the store's state exactly
    // (nothing to write); for a conflict copy, whether it was one of the versions the store's
    // contents grew from (nothing new).
    merge::MergeOutcome _merge_other_bytes(const std::string& bytes,
                                           const std::filesystem::path& file, bool is_copy,
                                           bool during_save, bool& file_holds_state);
    void _report_merge(const merge::MergeOutcome& outcome) const;
    // Decrypts and loads the contents of a vault file's members with `fernet`, as an unlock
    // does, with the version they are (read from the payload, or named after the contents of a
    // file written before versions were kept). Throws InvalidToken when they are not under its
    // key, and what loading throws.
    static void _load_contents(const Json& raw, const Fernet& fernet, EntryList& entries,
                               Json& categories, merge::VersionInfo* version = nullptr);
    // The same with the entries token already Base64-decoded (nothing when it is not Base64).
    static void _load_contents(const Json& raw, const std::optional<std::string>& token,
                               const Fernet& fernet, EntryList& entries, Json& categories,
                               merge::VersionInfo* version = nullptr);
    OtherVersionRead _read_other(const std::string& bytes, const std::filesystem::path& file,
                                 bool is_copy, bool during_save, OtherVersion& other);
    // The newest version that both this store's contents and `other` grew from and whose
    // contents this store can read (kept in memory, or found in the backup folder by its id).
    // Nothing when there is none.
    std::optional<merge::VersionInfo> _find_base(const merge::VersionInfo& other,
                                                 EntryList& entries, Json& categories) const;
    // This store's version of the vault file, kept in the backups before a merge takes anything
    // away from it. False when the backups cannot be written.
    bool _keep_mine_in_backups() const;

    std::unique_ptr<Fernet> fernet_;
    std::optional<Secret> dek_;
    std::optional<std::string> salt_;  // raw bytes
    std::optional<std::string> master_hash_;
    std::optional<std::string> wrapped_dek_master_;
    std::optional<std::string> recovery_salt_;  // raw bytes
    std::optional<std::string> recovery_hash_;
    std::optional<std::string> wrapped_dek_recovery_;
    EntryList entries_;
    Json categories_ = Json::array();
    History history_;
    std::unique_ptr<SeenFile> seen_;  // the vault file as last read or written
    merge::OtherVaultResolver resolver_;
    MergeListener merge_listener_;
    std::chrono::milliseconds settle_pause_{500};
    int settle_looks_ = 6;
    std::string computer_name_;
};

// "other" when such a category exists, else the first category's key, else "other".
std::string fallback_category_key(const PasswordStore& store);

}  // namespace kiv

#pragma once

// OtherCopies: the store's watch over other copies of its vault file (a vault kept in a synced
// folder). It remembers the file as the store last read or wrote it and the versions the store's
// contents grew from, looks at the file before a write (waiting a moment for one a sync client is
// still replacing), names the version the store writes next, and merges another copy's bytes into
// the store's contents and keys against the newest version both grew from. It writes nothing but
// backups: the store writes the vault file.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vault/merge/other_vault.h"
#include "vault/merge/version_history.h"
#include "vault/model/entry.h"
#include "vault/model/json_text.h"
#include "vault/store/key_ring.h"

namespace kiv {

// The store's contents and keys, as a merge reads and changes them.
struct VaultInMemory {
    EntryList& entries;
    Json& categories;
    KeyRing& keys;
};

class OtherCopies {
public:
    using MergeListener = std::function<void(const merge::MergeOutcome&)>;

    // The vault file as last read or written.
    struct SeenFile {
        // Shared with the versions kept as bases: a large vault's file is held once.
        std::shared_ptr<const std::string> bytes;
        bool ours = false;  // written by the store (a backup of it exists, or is not needed)
    };

    // What the vault file holds when a save or the watcher looks at it.
    struct FileLook {
        enum class Kind {
            unknown,    // nothing read yet (a new vault): written without a look
            as_seen,    // the bytes the store last read or wrote
            changed,    // another whole vault file (`bytes`)
            absent,     // nothing there
            no_folder,  // not even the folder (a drive gone): the write fails with the reason
            not_whole,  // unreadable, or not a whole vault file (yet)
        };
        Kind kind = Kind::unknown;
        std::string bytes;
    };

    // Where the contents in memory came from and the file as last seen; it goes with the
    // contents when the store puts other contents in their place.
    struct Trail {
        // The versions the contents include (newest first) and, while they are exactly one
        // version (as read, written, or merged and about to be written), that version. Each
        // change clears `exact`; the next write is then a new version grown from `lineage`.
        std::vector<merge::VersionRef> lineage;
        std::optional<merge::VersionInfo> exact;
        // The stamps of the key members in memory.
        merge::KeyStamp master;
        merge::KeyStamp recovery;
        // Vault files of versions the store read or wrote (encrypted, as on disk), newest
        // first: the bases of the merges to come.
        std::vector<std::pair<std::string, std::shared_ptr<const std::string>>> known;
        std::unique_ptr<SeenFile> seen;
        // The id the next new version is written with, when it was named before (a key change
        // token names it); else a new one.
        std::optional<std::string> next_id;
    };

    OtherCopies();

    // --- settings (see PasswordStore) ---
    void set_resolver(merge::OtherVaultResolver resolver) { resolver_ = std::move(resolver); }
    void set_merge_listener(MergeListener listener) { merge_listener_ = std::move(listener); }
    void set_settle_time(std::chrono::milliseconds pause, int looks);
    void set_computer_name(std::string name) { computer_name_ = std::move(name); }

    // --- the trail ---
    // Moves the trail out, leaving none (nothing read yet).
    Trail take_trail();
    // The trail as it is (the files it holds are shared, not copied), to put back after a failed
    // change.
    Trail copy_trail() const;
    void put_trail(Trail&& trail) { trail_ = std::move(trail); }
    // Nothing read yet (a lock).
    void forget() { trail_ = Trail{}; }
    // The contents in memory are no longer exactly the version they were read or written as.
    void changed() { trail_.exact.reset(); }
    // Contents loaded from a vault file (`raw`) as `version`; the trail starts anew.
    void loaded(const Json& raw, merge::VersionInfo version);
    // The vault file as read or written (`ours`: by the store); the exact version's is kept as
    // a base.
    void remember(std::string bytes, bool ours);
    // Names the next new version (until it is written or forget_next_name): its id.
    std::string name_next_version();
    void forget_next_name() { trail_.next_id.reset(); }
    // The store wrote `bytes` as `version`.
    void written(merge::VersionInfo version, std::string bytes);
    const SeenFile* seen() const { return trail_.seen.get(); }

    // --- looks at the vault file ---
    // The file as it is now (without waiting), and the same after waiting for a file that is
    // absent, unreadable or not a whole vault to settle.
    FileLook look() const;
    FileLook look_settled() const;

    // --- versions ---
    // The vault file of `mine` as the next version; `version` is set to it.
    std::string file_bytes(const VaultInMemory& mine, merge::VersionInfo& version) const;
    // Merges another copy of the vault file (`bytes`, read from `file`) into `mine`.
    // `file_holds_state` tells afterwards whether the file as read is the store's state exactly
    // (nothing to write); for a conflict copy, whether it was one of the versions the store's
    // contents grew from (nothing new).
    merge::MergeOutcome merge_other_bytes(const VaultInMemory& mine, const std::string& bytes,
                                          const std::filesystem::path& file, bool is_copy,
                                          bool during_save, bool& file_holds_state);
    // Tells the listener of a merge that took something in.
    void report(const merge::MergeOutcome& outcome) const;

private:
    struct OtherVersion;
    enum class OtherVersionRead;

    // The stamps of the key members in memory: as stamped, or stamped now when changed since.
    KeyStamps key_stamps(const KeyRing& keys) const;
    // The vault file of `mine` as `version`.
    static std::string encoded(const VaultInMemory& mine, merge::VersionInfo& version,
                               const KeyStamps& stamps);
    OtherVersionRead read_other(const KeyRing& mine, const std::string& bytes,
                                const std::filesystem::path& file, bool is_copy, bool during_save,
                                OtherVersion& other) const;
    // The newest version that both the store's contents and `other` grew from and whose
    // contents the store can read (kept in memory, or found in the backup folder by its id).
    // Nothing when there is none.
    std::optional<merge::VersionInfo> find_base(const Fernet& mine, const merge::VersionInfo& other,
                                                EntryList& entries, Json& categories) const;
    // The store's version of the vault file, kept in the backups before a merge takes anything
    // away from it. False when the backups cannot be written.
    bool keep_mine_in_backups(const VaultInMemory& mine) const;

    Trail trail_;
    merge::OtherVaultResolver resolver_;
    MergeListener merge_listener_;
    std::chrono::milliseconds settle_pause_{500};
    int settle_looks_ = 6;
    std::string computer_name_;
};

}  // namespace kiv

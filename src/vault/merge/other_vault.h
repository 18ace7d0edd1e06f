#pragma once

// What the store asks its owner when another copy of the vault file (the vault file replaced by a
// sync client, or a conflict copy beside it) is under another data key, so that the keys in memory
// cannot open it: a vault set up anew elsewhere, or this vault after another PC changed its master
// password and with it the data key; and what a merge of another copy did.

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>

#include "vault/crypto/secret.h"
#include "vault/merge/three_way_merge.h"

namespace kiv::merge {

enum class OtherVaultChoice {
    merge,      // open it with `password` (its master password) and merge it in
    keep_mine,  // the vault file: write this store's contents over it (it goes to the backups
                // first); a conflict copy: leave it
    use_other,  // write nothing; the owner locks and opens the other file with its password
                // (offered only when nothing of this store waits to be saved)
    cancel,     // write nothing now
};

struct OtherVaultQuestion {
    std::filesystem::path file;
    bool is_conflict_copy = false;
    // Asked during a save: this store holds a change the file does not have yet.
    bool during_save = false;
    // Asked again: the password of the last answer did not open the file.
    bool after_wrong_password = false;
    // The file is this vault's, its master password and data key changed on another PC (a key
    // change token in it opens under the keys in memory): its new master password opens it. Only
    // `merge` (with that password), `use_other` and `cancel` answer it; `keep_mine` counts as
    // `cancel`, since the contents under the old key must not go over the new one.
    bool master_changed_elsewhere = false;
};

struct OtherVaultAnswer {
    OtherVaultChoice choice = OtherVaultChoice::cancel;
    std::optional<Secret> password;  // with `merge`
};

using OtherVaultResolver = std::function<OtherVaultAnswer(const OtherVaultQuestion&)>;

// Thrown by a save when the vault file now holds a vault under another data key and the owner
// chose not to write (cancel, or no resolver). Nothing was written, and the store is as it was
// before the operation that saved.
struct OtherVaultNotMerged : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The same when the vault file holds this vault under a data key changed on another PC with its
// master password (the question's master_changed_elsewhere) and its new password was not given.
struct MasterChangedNotMerged : OtherVaultNotMerged {
    using OtherVaultNotMerged::OtherVaultNotMerged;
};

// Thrown by a merge that would take something away from this store's contents while the backup
// folder cannot be written (what it took away could not be restored): nothing was taken in.
struct BackupsUnavailable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Thrown by a save that found the vault file unreadable or not a whole vault (a sync client
// still writing it, another program holding it) however long it waited: nothing was written,
// and the store is as it was before the operation that saved (the user may try it again).
struct VaultFileBusy : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What merge_file_changes / merge_conflict_copy did.
struct MergeOutcome {
    bool changed_elsewhere = false;  // the file held something this store had not read
    bool merged = false;             // its content is now in the store
    bool written = false;            // the merged contents were written to the vault file
    bool use_other = false;          // the owner chose the other version whole: nothing written
    bool kept_mine = false;          // the owner chose this store's version whole: written over the
                                     // vault file, or a conflict copy left where it is
    bool cancelled = false;          // the owner cancelled: nothing written or taken
    // The merge took the other copy's master password (or recovery code) change in: the vault
    // now opens with the password (code) set there.
    bool master_changed_elsewhere = false;
    bool recovery_changed_elsewhere = false;
    MergeCounts counts;
};

}  // namespace kiv::merge

#pragma once

// KeyRing: the keys of an unlocked vault and every way into its data key. It holds the data key
// with its cipher and the key members of the vault file (the master password's salt, verifier
// and wrapping of the data key, and the same for the recovery code). It opens the vault file with
// the master password or the recovery code, wraps the data key anew (a new master password, a
// recovery code issued or withdrawn, the upgrade of a format 1 vault) and fingerprints key
// members for the version history, and replaces the data key itself when the old master password
// must open nothing written from then on. It never keeps the master password or the recovery
// code, and it writes nothing: the store saves what it changed.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vault/crypto/fernet.h"
#include "vault/crypto/secret.h"
#include "vault/merge/version_history.h"
#include "vault/model/json_text.h"
#include "vault/model/vault_file.h"

namespace kiv {

// The key members of a vault file, the salts as raw bytes.
struct KeyMembers {
    std::optional<std::string> salt;
    std::optional<std::string> master_hash;
    std::optional<std::string> wrapped_dek_master;
    std::optional<std::string> recovery_salt;
    std::optional<std::string> recovery_hash;
    std::optional<std::string> wrapped_dek_recovery;
    // The key change tokens (vault::KEY_CHANGES_MEMBER): one under each data key this vault had
    // before its present one, newest first, at most KEY_CHANGES_KEPT.
    std::vector<std::string> key_changes;

    bool operator==(const KeyMembers&) const = default;
};

// How many earlier data keys a vault names in its key change tokens: a PC that missed this many
// key changes in a row no longer tells the vault from one set up anew.
inline constexpr std::size_t KEY_CHANGES_KEPT = 4;

// The stamps of the master password's members and of the recovery code's.
using KeyStamps = std::pair<merge::KeyStamp, merge::KeyStamp>;

// The vault file as an unlock reads it: its bytes, its members, and its entries token decoded
// (nothing when it is not Base64).
struct VaultRead {
    std::string bytes;
    Json raw;
    std::optional<std::string> token;
};

struct KeyUnlock;

class KeyRing {
public:
    // --- opening ---
    // A fresh data key for a new vault, without key members yet.
    static KeyRing with_new_data_key();
    // Reads the vault file and opens it with the master password (of a format 1 file: its key
    // itself) or with a recovery code. Nothing when the file does not take it; throws what
    // reading the file or opening its wrapping throws.
    static std::optional<KeyUnlock> open_with_master(std::string_view master);
    static std::optional<KeyUnlock> open_with_recovery_code(std::string_view code);
    // The data key of another vault under `members`, opened with its master password (reset as
    // soon as the key bytes are derived). Nothing when it is not that vault's master password;
    // throws when the wrapping does not open.
    static std::optional<KeyRing> open_other(const KeyMembers& members,
                                             std::optional<Secret>& master);

    // --- the data key ---
    bool is_open() const { return fernet_ != nullptr; }
    // Throws std::logic_error unless the data key and the master password's members are held.
    void require_open() const;
    const Fernet& cipher() const { return *fernet_; }
    // Forgets the data key and its cipher; the key members stay.
    void forget_data_key();
    // The data key and cipher of `other` in place of these (a vault set up anew elsewhere, or
    // this one under a data key replaced elsewhere).
    void take_data_key(KeyRing&& other);
    // A second key ring with the same data key and members (the state a failed change goes back
    // to). Explicit, as Secret's copies are: the data key then lives in one more place, which the
    // caller keeps as short-lived as it can.
    KeyRing copy() const;
    // While a new data key waits for its first write: the cipher of the data key it replaces (a
    // copy of the vault file written under that key meanwhile is still read), else nothing.
    const Fernet* superseded() const { return superseded_.get(); }
    // The new data key was written: the one it replaced is forgotten.
    void forget_superseded() { superseded_.reset(); }

    // --- the key members ---
    const KeyMembers& members() const { return members_; }
    void put_members(KeyMembers&& members) { members_ = std::move(members); }
    bool has_recovery_code() const { return members_.wrapped_dek_recovery.has_value(); }
    void take_master_members(const KeyMembers& from);
    void take_recovery_members(const KeyMembers& from);
    void take_key_changes(const KeyMembers& from) { members_.key_changes = from.key_changes; }
    // The version id that one of `other`'s key change tokens names when one of them opens under
    // the data key held: the vault of `other` is this one, its data key replaced since. Nothing
    // otherwise (a vault set up anew elsewhere).
    std::optional<std::string> key_change_from_here(const KeyMembers& other) const;
    // The members a vault file is written with (the recovery ones only while there is a code).
    void put_into(vault::Format2Fields& fields) const;

    // --- new wrappings (the caller saves) ---
    // Wraps the data key under a new master salt and, when asked, under a newly issued recovery
    // code (both derivations side by side); answers the code.
    std::optional<Secret> wrap_for_new_master(std::string_view master, bool issue_recovery_code);
    Secret issue_recovery_code();
    void withdraw_recovery_code();
    // The same vault under a new data key: wrapped under a new master salt and, when asked, under
    // a newly issued recovery code (set into `code`), with a key change token under the present
    // data key naming `version_id` (the version the new key is first written as) ahead of the
    // earlier tokens. The present one stays as superseded() until forget_superseded. These keys
    // are left as they are (the caller puts them back when the write fails).
    KeyRing with_new_data_key_for(std::string_view master, bool issue_recovery_code,
                                  std::string_view version_id, std::optional<Secret>& code) const;
    // A format 1 vault, open under the master password's key `master_kek`, gets a data key of its
    // own wrapped under that key and under a newly issued recovery code; answers the code.
    Secret upgrade_legacy(const Secret& master_kek);

    // --- fingerprints for the version history ---
    // A vault file's key members (throws VaultFileError for one of the wrong kind).
    static KeyMembers members_of(const Json& raw);
    // The stamps of key members, of unknown age (for a file: none when its members cannot be
    // read).
    static KeyStamps stamps_of(const KeyMembers& keys);
    static KeyStamps stamps_of(const Json& raw);
    // The stamps of the members held: `master` and `recovery` where they still name them, else
    // stamped now.
    KeyStamps stamps(const merge::KeyStamp& master, const merge::KeyStamp& recovery) const;

private:
    // The data key and a cipher under it.
    void hold(Secret dek);
    void take_recovery_members_of(const Json& raw);

    std::unique_ptr<Fernet> fernet_;
    std::optional<Secret> dek_;
    KeyMembers members_;
    std::unique_ptr<const Fernet> superseded_;
};

// A vault file opened by an unlock, with the keys that open it.
struct KeyUnlock {
    KeyRing keys;
    VaultRead file;
    // A format 1 file: its entries are under the master password's key itself.
    std::optional<Secret> legacy_kek;
};

}  // namespace kiv

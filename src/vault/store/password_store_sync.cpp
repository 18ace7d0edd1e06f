// PasswordStore: the write path and what other copies of the vault file bring (OtherCopies looks
// and merges; the store writes).

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "app/data_file.h"
#include "vault/files/atomic_file.h"
#include "vault/files/file_compare.h"
#include "vault/model/vault_file.h"
#include "vault/model/wipe.h"
#include "vault/store/backups.h"
#include "vault/store/password_store.h"
#include "vault/store/payload.h"

namespace kiv {

using FileLook = OtherCopies::FileLook;

// --- writing ---

void PasswordStore::_save_file(bool over_unreadable) {
    _require_unlocked();
    // Never write over what was not read: another copy's changes are merged in first, and the
    // file is looked at once more right before the rename.
    merge::MergeOutcome taken;
    constexpr int MAX_WRITES = 8;
    for (int attempt = 0; attempt < MAX_WRITES; ++attempt) {
        FileLook look = copies_.look_settled();
        if (look.kind == FileLook::Kind::changed) {
            try {
                bool file_holds_state = false;
                const merge::MergeOutcome outcome = copies_.merge_other_bytes(
                    _in_memory(), look.bytes, app::DATA_FILE, false, true, file_holds_state);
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
                copies_.report(taken);
            }
            return;
        }
    }
    throw merge::VaultFileBusy("the vault file kept changing while it was being written");
}

bool PasswordStore::_write_file(const FileLook& expected) {
    _require_unlocked();
    merge::VersionInfo version;
    std::string bytes = copies_.file_bytes(_in_memory(), version);
    const OtherCopies::SeenFile* seen = copies_.seen();

    // A whole vault file that this store did not write (another copy's, before the merge that
    // replaces it) is kept even within the second of an earlier backup; a file that is not a
    // whole vault never becomes a backup generation.
    switch (expected.kind) {
        case FileLook::Kind::as_seen:
            if (seen->ours) {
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
        const std::string* held = expected.kind == FileLook::Kind::as_seen   ? seen->bytes.get()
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
    copies_.written(std::move(version), std::move(bytes));
    return true;
}

// --- other copies of the vault file ---

void PasswordStore::set_other_vault_resolver(merge::OtherVaultResolver resolver) {
    copies_.set_resolver(std::move(resolver));
}

void PasswordStore::set_merge_listener(MergeListener listener) {
    copies_.set_merge_listener(std::move(listener));
}

void PasswordStore::set_settle_time(std::chrono::milliseconds pause, int looks) {
    copies_.set_settle_time(pause, looks);
}

void PasswordStore::set_computer_name(std::string name) {
    copies_.set_computer_name(std::move(name));
}

bool PasswordStore::file_changed_elsewhere() const {
    if (!is_unlocked()) return false;
    return copies_.look().kind == FileLook::Kind::changed;
}

merge::MergeOutcome PasswordStore::merge_file_changes() {
    if (!is_unlocked()) return {};
    FileLook look = copies_.look();
    // Gone, or not (yet) a whole vault file: nothing to take in now.
    if (look.kind != FileLook::Kind::changed) return {};
    merge::MergeOutcome outcome;
    // A merge whose write fails is taken back; the next look takes the file in again.
    _all_or_nothing([&] {
        bool file_holds_state = false;
        outcome = copies_.merge_other_bytes(_in_memory(), look.bytes, app::DATA_FILE, false, false,
                                            file_holds_state);
        if (!outcome.cancelled && !outcome.use_other && !file_holds_state) {
            _save_file();
            outcome.written = true;
        }
    });
    copies_.report(outcome);
    return outcome;
}

merge::MergeOutcome PasswordStore::merge_conflict_copy(const std::filesystem::path& copy) {
    _require_unlocked();
    const std::string bytes = files::read_all(copy);
    merge::MergeOutcome outcome;
    _all_or_nothing([&] {
        bool nothing_new = false;
        outcome = copies_.merge_other_bytes(_in_memory(), bytes, copy, true, false, nothing_new);
        if (outcome.cancelled) return;
        // Also a copy whose contents were all here already: the vault file then names it among
        // the versions it grew from, and no PC merges it again.
        if (!nothing_new && !outcome.kept_mine) {
            _save_file();
            outcome.written = true;
        }
    });
    if (outcome.cancelled) return outcome;
    // Taken in (or holding nothing new): it has done its work beside the vault file.
    backups::move_into_backup_folder(copy);
    copies_.report(outcome);
    return outcome;
}

void PasswordStore::restore_backup(const std::filesystem::path& backup) {
    _require_unlocked();
    // Read first: taking in the file's changes writes, and its backup may prune this very file.
    const std::string bytes = files::read_all(backup);
    // The backup's contents and keys in place of the store's, as one change: a failure anywhere
    // puts the store's own back.
    _all_or_nothing([&] { _restore_from_bytes(bytes); });
}

void PasswordStore::_restore_from_bytes(const std::string& bytes) {
    // What the vault file holds that this store has not read yet goes into the history first:
    // the restore is then a change on top of it, not a version beside it. It is merged in memory
    // only; the restore's own write is the one write.
    if (const FileLook look = copies_.look(); look.kind == FileLook::Kind::changed) {
        bool file_holds_state = false;
        const merge::MergeOutcome taken = copies_.merge_other_bytes(
            _in_memory(), look.bytes, app::DATA_FILE, false, false, file_holds_state);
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
    KeyMembers keys = KeyRing::members_of(raw);
    if (!keys.salt || keys.salt->empty() || keys.master_hash->empty() ||
        keys.wrapped_dek_master->empty()) {
        throw vault::VaultFileError(
            "このバックアップにはマスターパスワードがありません。何も変更していません。");
    }
    EntryList entries;
    Json categories = Json::array();
    try {
        payload::load_contents(raw, keys_.cipher(), entries, categories);
    } catch (const InvalidToken&) {
        vault::wipe(categories);
        throw vault::VaultFileError(
            "このバックアップはこの保管庫のものではありません。何も変更していません。");
    }
    entries_.swap(entries);
    std::swap(categories_, categories);
    keys_.put_members(std::move(keys));
    _changed();
    // The store's own lists are kept by the caller's copy until the write went through.
    EntryList().swap(entries);
    vault::wipe(categories);
    _save_file(/*over_unreadable=*/true);
}

}  // namespace kiv

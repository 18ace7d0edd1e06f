#include "vault/store/other_copies.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <tuple>
#include <unordered_set>

#include "app/data_file.h"
#include "base/computer_name.h"
#include "vault/crypto/key_derivation.h"
#include "vault/files/atomic_file.h"
#include "vault/files/file_compare.h"
#include "vault/files/file_copy.h"
#include "vault/merge/removed_records.h"
#include "vault/merge/three_way_merge.h"
#include "vault/model/vault_file.h"
#include "vault/model/wipe.h"
#include "vault/store/backups.h"
#include "vault/store/payload.h"
#include "vault/store/scrub_on_exit.h"

namespace kiv {

namespace {

// Versions the store keeps in memory as the bases of merges to come (encrypted, as on disk).
constexpr std::size_t KNOWN_VERSIONS = 6;

}  // namespace

// Another copy of the vault file, opened.
struct OtherCopies::OtherVersion {
    // Which data key it is under.
    enum class Key {
        same,        // the store's
        superseded,  // the one the store's replaces, its new key not written yet: an older copy
        renewed,     // one that replaced the store's elsewhere (a key change token told)
        other_vault  // another vault's (set up anew elsewhere)
    };
    KeyMembers keys;
    merge::VersionInfo version;
    // The key members outside the payload are those its version was written with (a file whose
    // members were put together from two files brings no keys).
    bool keys_match = true;
    Key key = Key::same;
    // A key change token of it opened under the store's key (it was asked about as such).
    bool key_changed_elsewhere = false;
    // Its data key and cipher when they are not the store's (a vault set up anew elsewhere, or
    // this one under a data key replaced elsewhere).
    KeyRing own_keys;
    EntryList entries;
    Json categories = Json::array();

    ~OtherVersion() { vault::wipe(categories); }
};

enum class OtherCopies::OtherVersionRead { opened, not_a_vault, keep_mine, use_other, cancel };

OtherCopies::OtherCopies() : computer_name_(vault::computer_name()) {}

void OtherCopies::set_settle_time(std::chrono::milliseconds pause, int looks) {
    settle_pause_ = pause;
    settle_looks_ = std::max(1, looks);
}

// --- the trail ---

OtherCopies::Trail OtherCopies::take_trail() {
    Trail trail = std::move(trail_);
    trail_ = Trail{};
    return trail;
}

OtherCopies::Trail OtherCopies::copy_trail() const {
    Trail trail;
    trail.lineage = trail_.lineage;
    trail.exact = trail_.exact;
    trail.master = trail_.master;
    trail.recovery = trail_.recovery;
    trail.known = trail_.known;
    if (trail_.seen) trail.seen = std::make_unique<SeenFile>(*trail_.seen);
    return trail;
}

void OtherCopies::loaded(const Json& raw, merge::VersionInfo version) {
    // Key members that are not those the version was written with count as of unknown age.
    const auto [master, recovery] = KeyRing::stamps_of(raw);
    if (version.master.key != master.key) version.master = master;
    if (version.recovery.key != recovery.key) version.recovery = recovery;
    std::unique_ptr<SeenFile> seen = std::move(trail_.seen);
    trail_ = Trail{};
    trail_.seen = std::move(seen);
    trail_.master = version.master;
    trail_.recovery = version.recovery;
    trail_.lineage = version.lineage();
    trail_.exact = std::move(version);
}

void OtherCopies::remember(std::string bytes, bool ours) {
    auto shared = std::make_shared<const std::string>(std::move(bytes));
    if (trail_.exact) {
        auto& known = trail_.known;
        const std::string& id = trail_.exact->self.id;
        known.erase(std::remove_if(known.begin(), known.end(),
                                   [&](const auto& k) { return k.first == id; }),
                    known.end());
        known.insert(known.begin(), {id, shared});
        if (known.size() > KNOWN_VERSIONS) known.resize(KNOWN_VERSIONS);
    }
    trail_.seen = std::make_unique<SeenFile>(SeenFile{std::move(shared), ours});
}

std::string OtherCopies::name_next_version() {
    trail_.next_id = merge::new_version_id();
    return *trail_.next_id;
}

void OtherCopies::written(merge::VersionInfo version, std::string bytes) {
    trail_.next_id.reset();
    trail_.exact = std::move(version);
    trail_.lineage = trail_.exact->lineage();
    trail_.master = trail_.exact->master;
    trail_.recovery = trail_.exact->recovery;
    remember(std::move(bytes), true);
}

// --- looks at the vault file ---

OtherCopies::FileLook OtherCopies::look() const {
    FileLook look;
    // Before anything was read (a new vault) there is nothing to keep.
    if (!trail_.seen) return look;
    try {
        // The common case, the file as last seen, is told in small pieces without a second copy
        // of a large file.
        if (files::holds_exactly(app::DATA_FILE, *trail_.seen->bytes)) {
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

OtherCopies::FileLook OtherCopies::look_settled() const {
    for (int looked = 1;; ++looked) {
        FileLook look_now = look();
        const bool unsettled =
            look_now.kind == FileLook::Kind::absent || look_now.kind == FileLook::Kind::not_whole;
        if (!unsettled || looked >= settle_looks_) return look_now;
        // A sync client replacing the file, or writing it in place: give it a moment.
        std::this_thread::sleep_for(settle_pause_);
    }
}

// --- versions ---

KeyStamps OtherCopies::key_stamps(const KeyRing& keys) const {
    return keys.stamps(trail_.master, trail_.recovery);
}

std::string OtherCopies::file_bytes(const VaultInMemory& mine, merge::VersionInfo& version) const {
    if (trail_.exact) {
        version = *trail_.exact;
    } else {
        version = merge::grown_from(trail_.next_id.value_or(merge::new_version_id()),
                                    trail_.lineage, computer_name_);
    }
    return encoded(mine, version, key_stamps(mine.keys));
}

std::string OtherCopies::encoded(const VaultInMemory& mine, merge::VersionInfo& version,
                                 const KeyStamps& stamps) {
    version.master = stamps.first;
    version.recovery = stamps.second;

    vault::Format2Fields fields;
    {
        std::string text = payload::text(mine.entries, mine.categories, &version);
        ScrubOnExit scrub(text);
        fields.entries = mine.keys.cipher().encrypt(text);
    }
    mine.keys.put_into(fields);
    return vault::format2_bytes(fields);
}

void OtherCopies::report(const merge::MergeOutcome& outcome) const {
    if (merge_listener_ && outcome.merged) merge_listener_(outcome);
}

OtherCopies::OtherVersionRead OtherCopies::read_other(const KeyRing& mine, const std::string& bytes,
                                                      const std::filesystem::path& file,
                                                      bool is_copy, bool during_save,
                                                      OtherVersion& other) const {
    Json raw;
    try {
        raw = vault::parse_vault_bytes(bytes);
        const auto format = vault::format_of(raw);
        if (!vault::is_structurally_complete(raw) || !format || *format < vault::CURRENT_FORMAT) {
            return OtherVersionRead::not_a_vault;
        }
        other.keys = KeyRing::members_of(raw);
    } catch (...) {
        return OtherVersionRead::not_a_vault;
    }
    const auto outer = KeyRing::stamps_of(other.keys);  // the members outside the payload
    const auto check_keys = [&] {
        other.keys_match = other.version.master.key == outer.first.key &&
                           other.version.recovery.key == outer.second.key;
    };
    // The same data key (a new master password or recovery code elsewhere re-wraps it): the keys
    // in memory open it. So does the key a new one replaces until that is written.
    using Key = OtherVersion::Key;
    for (const auto& [cipher, key] :
         {std::pair{&mine.cipher(), Key::same}, std::pair{mine.superseded(), Key::superseded}}) {
        if (cipher == nullptr) continue;
        try {
            payload::load_contents(raw, *cipher, other.entries, other.categories, &other.version);
            check_keys();
            other.key = key;
            return OtherVersionRead::opened;
        } catch (const InvalidToken&) {
        } catch (...) {
            return OtherVersionRead::not_a_vault;
        }
    }
    // This vault under a data key replaced elsewhere (its key change token opens under the keys
    // in memory), or a vault set up anew elsewhere: only its own master password opens it.
    if (!resolver_) return OtherVersionRead::cancel;
    std::optional<std::string> key_change = mine.key_change_from_here(other.keys);
    other.key_changed_elsewhere = key_change.has_value();
    merge::OtherVaultQuestion question{file, is_copy, during_save, false, key_change.has_value()};
    for (;;) {
        merge::OtherVaultAnswer answer = resolver_(question);
        switch (answer.choice) {
            case merge::OtherVaultChoice::merge:
                break;
            case merge::OtherVaultChoice::keep_mine:
                // Never the contents under the replaced key over the vault's newer one.
                if (key_change) return OtherVersionRead::cancel;
                return OtherVersionRead::keep_mine;
            case merge::OtherVaultChoice::use_other:
                return during_save || is_copy ? OtherVersionRead::cancel
                                              : OtherVersionRead::use_other;
            case merge::OtherVaultChoice::cancel:
                return OtherVersionRead::cancel;
        }
        if (!answer.password) return OtherVersionRead::cancel;
        try {
            std::optional<KeyRing> opened = KeyRing::open_other(other.keys, answer.password);
            if (!opened) {
                question.after_wrong_password = true;
                continue;
            }
            other.own_keys = std::move(*opened);
            payload::load_contents(raw, other.own_keys.cipher(), other.entries, other.categories,
                                   &other.version);
            check_keys();
            other.key = Key::other_vault;
            // The key change is this vault's only when the version it names and one of the
            // store's are both in the other's history; else it merges as another vault.
            if (key_change && other.version.includes(*key_change) &&
                std::any_of(
                    trail_.lineage.begin(), trail_.lineage.end(),
                    [&](const merge::VersionRef& r) { return other.version.includes(r.id); })) {
                other.key = Key::renewed;
            }
            return OtherVersionRead::opened;
        } catch (...) {
            return OtherVersionRead::not_a_vault;
        }
    }
}

std::optional<merge::VersionInfo> OtherCopies::find_base(const Fernet& mine,
                                                         const merge::VersionInfo& other,
                                                         EntryList& entries,
                                                         Json& categories) const {
    std::unordered_set<std::string> lineage;
    for (const merge::VersionRef& r : trail_.lineage)
        lineage.insert(r.id);
    // The versions both grew from, newest first.
    std::vector<merge::VersionRef> shared;
    for (const merge::VersionRef& r : other.lineage()) {
        if (lineage.count(r.id) != 0) shared.push_back(r);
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
            payload::load_contents(vault::parse_vault_bytes(bytes), mine, candidate_entries,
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
        for (const auto& [id, bytes] : trail_.known) {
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
                        payload::load_contents(vault::parse_vault_bytes(bytes), mine, ignored,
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

bool OtherCopies::keep_mine_in_backups(const VaultInMemory& mine) const {
    if (trail_.seen && trail_.seen->ours) return backups::keep_as_backup(*trail_.seen->bytes);
    // Never under the id named for the next write: that version is the one written.
    merge::VersionInfo version =
        trail_.exact ? *trail_.exact
                     : merge::grown_from(merge::new_version_id(), trail_.lineage, computer_name_);
    std::string bytes = encoded(mine, version, key_stamps(mine.keys));
    return backups::keep_as_backup(bytes);
}

merge::MergeOutcome OtherCopies::merge_other_bytes(const VaultInMemory& mine,
                                                   const std::string& bytes,
                                                   const std::filesystem::path& file, bool is_copy,
                                                   bool during_save, bool& file_holds_state) {
    mine.keys.require_open();
    file_holds_state = false;
    merge::MergeOutcome outcome;
    outcome.changed_elsewhere = true;
    OtherVersion other;
    switch (read_other(mine.keys, bytes, file, is_copy, during_save, other)) {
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
                // The store's contents go over it; the file read goes to the backups first.
                trail_.seen = std::make_unique<SeenFile>(
                    SeenFile{std::make_shared<const std::string>(bytes), false});
                changed();
            }
            return outcome;
        case OtherVersionRead::use_other:
            // This PC's version stays restorable.
            if (!keep_mine_in_backups(mine)) {
                throw merge::BackupsUnavailable("this vault could not be kept in the backups");
            }
            outcome.use_other = true;
            // Opened next as it stands.
            files::make_owner_only(file);
            return outcome;
        case OtherVersionRead::cancel:
            if (during_save && other.key_changed_elsewhere) {
                throw merge::MasterChangedNotMerged(
                    "the vault file is under a data key changed elsewhere with a new master "
                    "password");
            }
            if (during_save) {
                throw merge::OtherVaultNotMerged(
                    "the vault file now holds a vault set up under another data key");
            }
            outcome.cancelled = true;
            return outcome;
    }

    const merge::VersionInfo& ov = other.version;
    using Key = OtherVersion::Key;
    const bool same_data_key = other.key == Key::same;
    // An older copy under the key a new one replaces: its contents are merged, its keys never.
    const bool superseded = other.key == Key::superseded;
    // This vault under a key replaced elsewhere: merged against the versions both grew from (under
    // the store's key), and its keys, the data key with them, taken.
    const bool renewed = other.key == Key::renewed;
    const bool shared_history = same_data_key || superseded || renewed;
    const bool mine_exact = trail_.exact.has_value();
    const auto in_lineage = [this](const std::string& id) {
        return std::any_of(trail_.lineage.begin(), trail_.lineage.end(),
                           [&](const merge::VersionRef& r) { return r.id == id; });
    };

    // The version the store holds, or one it grew from (an older copy put back): nothing to take
    // in, and nothing of the store's to give up.
    if ((same_data_key || superseded) && in_lineage(ov.self.id)) {
        outcome.changed_elsewhere = !(mine_exact && trail_.exact->self.id == ov.self.id);
        if (is_copy) {
            file_holds_state = true;
        } else {
            // The same version written again (the other PC merged the same two) is kept as
            // read; over an older one the store's goes back.
            trail_.seen = std::make_unique<SeenFile>(
                SeenFile{std::make_shared<const std::string>(bytes), false});
            file_holds_state = !outcome.changed_elsewhere && other.keys_match && same_data_key;
            if (file_holds_state) files::make_owner_only(file);
        }
        return outcome;
    }

    // The base: the newest version both grew from. For a version that grew from the store's
    // own, that is the store's contents themselves.
    EntryList base_entries;
    Json base_categories = Json::array();
    std::optional<merge::VersionInfo> base;
    const bool fast_forward = (same_data_key || renewed) && mine_exact && !during_save &&
                              ov.includes(trail_.exact->self.id) && other.keys_match;
    if (shared_history && !fast_forward) {
        base = find_base(superseded ? *mine.keys.superseded() : mine.keys.cipher(), ov,
                         base_entries, base_categories);
    }

    merge::MergeResult result;
    // Two PCs merging the same two versions at once must write the same version: the one of the
    // computer with the smaller name (then the smaller id) leads on both.
    const bool canonical = same_data_key && mine_exact && !during_save && !fast_forward;
    const bool swapped = canonical && std::tie(trail_.exact->pc, trail_.exact->self.id) >
                                          std::tie(ov.pc, ov.self.id);
    if (fast_forward) {
        result.entries = other.entries;
        result.categories = other.categories;
        result.counts.categories_changed = result.categories != mine.categories;
    } else if (swapped) {
        result =
            merge::three_way({base_entries, base_categories}, {other.entries, other.categories},
                             {mine.entries, mine.categories}, merge::twin_suffix(trail_.exact->pc));
    } else {
        result = merge::three_way({base_entries, base_categories}, {mine.entries, mine.categories},
                                  {other.entries, other.categories}, merge::twin_suffix(ov.pc));
    }
    EntryList().swap(base_entries);
    vault::wipe(base_categories);

    // The keys, each way into the data key on its own: the side that changed it since the base
    // wins; when both did, the later change. A vault set up anew elsewhere brings its own.
    // The store's own, as they are in memory now (a change not yet saved included).
    std::tie(trail_.master, trail_.recovery) = key_stamps(mine.keys);
    const merge::KeyStamp* base_master = base ? &base->master : nullptr;
    const merge::KeyStamp* base_recovery = base ? &base->recovery : nullptr;
    if (fast_forward) {
        base_master = &trail_.master;
        base_recovery = &trail_.recovery;
    }
    // A conflict copy of a vault set up anew elsewhere gives its entries only; this vault under a
    // key replaced elsewhere gives its keys from a conflict copy too (its history holds the
    // store's).
    const bool other_vault_keys = renewed || (other.key == Key::other_vault && !is_copy);
    const bool take_master =
        other_vault_keys || (same_data_key && other.keys_match &&
                             merge::take_other_key(base_master, trail_.master, ov.master));
    const bool take_recovery =
        other_vault_keys || (same_data_key && other.keys_match &&
                             merge::take_other_key(base_recovery, trail_.recovery, ov.recovery));

    const bool contents_change =
        !merge::same_contents({result.entries, result.categories}, {mine.entries, mine.categories});
    // What the merge takes away from the store's contents must stay restorable: the store's
    // version goes into the backups first, and without a backup folder nothing is taken away.
    if (contents_change) {
        const bool removes = merge::removed_records({mine.entries, mine.categories},
                                                    {result.entries, result.categories}) > 0;
        if (!keep_mine_in_backups(mine) && removes) {
            throw merge::BackupsUnavailable(
                "the backup folder cannot be written; nothing was taken in");
        }
    }
    mine.entries = std::move(result.entries);
    vault::wipe(mine.categories);
    mine.categories = std::move(result.categories);
    payload::migrate_entry_categories(mine.entries, mine.categories);
    if (other_vault_keys) {
        mine.keys.take_data_key(std::move(other.own_keys));
        mine.keys.take_key_changes(other.keys);
    }
    if (take_master) {
        outcome.master_changed_elsewhere =
            (same_data_key || renewed) && ov.master.key != trail_.master.key;
        mine.keys.take_master_members(other.keys);
        trail_.master = ov.master;
    }
    if (take_recovery) {
        outcome.recovery_changed_elsewhere =
            (same_data_key || renewed) && ov.recovery.key != trail_.recovery.key;
        mine.keys.take_recovery_members(other.keys);
        trail_.recovery = ov.recovery;
    }
    outcome.counts = result.counts;
    outcome.merged = contents_change || take_master || take_recovery || other_vault_keys;

    // The history: the other version's joins the store's.
    const std::vector<merge::VersionRef> ours = trail_.lineage;
    if (fast_forward) {
        trail_.exact = ov;
        trail_.lineage = ov.lineage();
    } else {
        trail_.lineage = merge::merge_lineages(ours, ov.lineage());
        if (canonical) {
            // Id and computer the same on every PC that makes this merge: the leading side's.
            merge::VersionInfo merged =
                merge::grown_from(merge::merged_version_id(trail_.exact->self.id, ov.self.id,
                                                           base ? base->self.id : std::string()),
                                  trail_.lineage, swapped ? ov.pc : trail_.exact->pc);
            merged.master = trail_.master;
            merged.recovery = trail_.recovery;
            trail_.exact = std::move(merged);
        } else {
            trail_.exact.reset();
        }
    }
    if (fast_forward) {
        if (!is_copy) {
            remember(bytes, false);
            file_holds_state = true;
            // Taken over as it stands, without a write: owner-only like every file written here.
            files::make_owner_only(file);
        }
        return outcome;
    }
    // The version read is a base of the merges to come; for the vault file it is also what the
    // write that follows must find before its rename.
    auto read = std::make_shared<const std::string>(bytes);
    if (same_data_key || renewed) {
        trail_.known.insert(trail_.known.begin(), {ov.self.id, read});
        if (trail_.known.size() > KNOWN_VERSIONS) trail_.known.resize(KNOWN_VERSIONS);
    }
    if (!is_copy) trail_.seen = std::make_unique<SeenFile>(SeenFile{std::move(read), false});
    return outcome;
}

}  // namespace kiv

#pragma once

// Copies of the vault file that sync clients (OneDrive, Dropbox, Google Drive, Syncthing...) leave
// beside it when two machines changed it at once: the vault file's stem followed by a suffix, with
// the same extension, in the same folder ("kiv_passwords-DESKTOP-1234.dat",
// "kiv_passwords (conflicted copy 2027-01-02).dat", "kiv_passwords.sync-conflict-20270102-...dat").

#include <filesystem>
#include <string>
#include <vector>

namespace kiv::merge {

// True when `name` has the shape of a conflict copy of a vault file named `vault_name` (file
// names only, compared as the file system spells them).
bool is_conflict_copy_name(const std::filesystem::path& vault_name,
                           const std::filesystem::path& name);

// A conflict copy as it was found: its path and the SHA-256 of its bytes then (lower-case hex).
struct ConflictCopy {
    std::filesystem::path path;
    std::string sha256;
};

// The conflict copies beside `vault_file` that are readable as a vault file of this program (a
// JSON object with every member of the current format), sorted by name, each read once. The vault
// file itself, its temporary file, folders and unreadable files are never listed; a folder that
// cannot be read gives none.
std::vector<ConflictCopy> find_conflict_copies(const std::filesystem::path& vault_file);

}  // namespace kiv::merge

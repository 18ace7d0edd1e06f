#pragma once

// Copies of the vault file that sync clients (OneDrive, Dropbox, Google Drive, Syncthing...) leave
// beside it when two machines changed it at once: the vault file's stem followed by a suffix, with
// the same extension, in the same folder ("kiv_passwords-DESKTOP-1234.dat",
// "kiv_passwords (conflicted copy 2027-01-02).dat", "kiv_passwords.sync-conflict-20270102-...dat").

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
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

// find_conflict_copies for a caller that looks again and again (on every change of the folder,
// its own saves included): a file whose size and modification time are those of the last look is
// not read again, its earlier answer (its digest, or not a vault) stands. A file that is gone is
// forgotten.
class ConflictCopyFinder {
public:
    std::vector<ConflictCopy> find(const std::filesystem::path& vault_file);

private:
    struct Looked {
        std::uintmax_t size = 0;
        std::filesystem::file_time_type modified;
        std::optional<std::string> digest;  // nothing: not a vault file
    };
    std::map<std::filesystem::path, Looked> looked_;
};

// A file's name fit to show in a message (UTF-8): control characters, line and paragraph breaks
// and the invisible format characters (direction overrides and isolates, zero-width characters)
// removed, so that a name cannot break a message's lines or turn its text around; a name longer
// than DISPLAY_NAME_MAX characters keeps its start and its end (where the suffix and extension of
// a copy are), with "…" between them.
inline constexpr std::size_t DISPLAY_NAME_MAX = 60;
std::string display_name(const std::filesystem::path& file);

}  // namespace kiv::merge

#pragma once

// Moving the vault file to a new place: a rename where the system allows it, otherwise (another
// file system or volume) a copy with the file's times that replaces the target in one step,
// then the removal of the original.

#include <filesystem>
#include <functional>

namespace kiv::files {

// Renames `from` to `to`; 0 or the errno value of the failure. The seam through which tests make
// a rename fail as it does between two file systems.
using RenameFunction =
    std::function<int(const std::filesystem::path& from, const std::filesystem::path& to)>;

// The system's rename, replacing a file at `to` (rename_replacing of vault/file_copy.h).
int system_rename(const std::filesystem::path& from, const std::filesystem::path& to);

// Moves the file `from` to `to`, replacing a file there. When the rename fails because the two
// lie on different file systems (EXDEV), the bytes go to a new file beside `to` (owner-only,
// forced to disk, with the modification and access times of `from`), which then replaces `to`
// in one step, and `from` is removed. Throws std::system_error naming the step and carrying the
// system's reason; on failure `from` is still in place (a copy already made is taken back).
void move_file(const std::filesystem::path& from, const std::filesystem::path& to,
               const RenameFunction& rename = system_rename);

}  // namespace kiv::files

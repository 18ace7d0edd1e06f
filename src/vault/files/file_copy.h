#pragma once

// Copying, renaming and removing whole files, for the backups of the vault file and the data
// location move. One implementation per system (vault/posix/, vault/windows/). Failures carry
// errno values (std::generic_category), so their messages read alike on every system.

#include <filesystem>

namespace kiv::files {

// Copies `from` into the new file `to` with the access and modification times of `from`. The
// bytes go to `part` first (a new owner-only file, never reached through a link: a leftover of
// that name, a link included, is removed first), which then takes the name `to` without
// replacing anything: a process killed mid-copy never leaves a torn file under `to`.
// When `to` exists the copy fails with EEXIST. On any failure `part` is removed and
// std::system_error names the file and carries the reason.
void copy_to_new_file_with_times(const std::filesystem::path& from,
                                 const std::filesystem::path& part,
                                 const std::filesystem::path& to);

// Copies `from` over `to`: a new file beside `to` (owner-only, forced to disk, with the access
// and modification times of `from`) replaces `to` in one step. On failure std::system_error
// names the step's file and carries the reason; `to` is as it was and no new file is left.
void copy_replacing_with_times(const std::filesystem::path& from, const std::filesystem::path& to);

// Renames `from` to `to` in one step, replacing a file there; 0 or the errno value of the
// failure (EXDEV when the two lie on different file systems or volumes).
int rename_replacing(const std::filesystem::path& from, const std::filesystem::path& to);

// Removes the file; 0 or the errno value of the failure.
int remove_file(const std::filesystem::path& path);

// Makes the existing file `path` admit its owner alone: mode 0600 on POSIX, the owner-only access
// list on Windows (vault/files/windows/owner_only_security.h). For a file that holds vault bytes
// and reached its place without being written here (moved, or put there by another program). A
// link (or other reparse point) is left as it is, and so is the file it points to. Failures are
// ignored: a file of another user, or on a file system that keeps no modes, stays as it was.
void make_owner_only(const std::filesystem::path& path) noexcept;

}  // namespace kiv::files

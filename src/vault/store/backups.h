#pragma once

// Generational backups of the vault file in a folder beside it.

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kiv::backups {

inline constexpr int MAX_BACKUP_GENERATIONS = 10;

// Folder of DATA_FILE (taken now) joined with ".kiv_backup"; hidden where the dot alone does not
// hide it (files::mark_hidden), whenever a backup goes into it.
std::filesystem::path backup_dir_path();
// Copies the current vault file into the backup folder; never fails, never throws.
void snapshot_current_data_file();
// The same, except that a copy is always made: when this second's name is taken by an earlier
// save, the next free second's name is used. For a file this program did not write itself (another
// copy's, before a merge replaces it), which no earlier backup holds.
void snapshot_current_data_file_always();
// Keeps `bytes` (a vault file's) in the backup folder as a backup of this second or the next free
// one; never throws. False when the copy could not be made (the folder cannot be written).
bool keep_as_backup(std::string_view bytes);
// Moves `file` into the backup folder under its own name ("name (2).dat" and so on when taken),
// where it is neither listed for restoring nor pruned. Answers the new path; throws
// std::system_error when the move fails (the file then stays where it was).
std::filesystem::path move_into_backup_folder(const std::filesystem::path& file);
void _prune_old_backups();
// (label, path) newest first.
std::vector<std::pair<std::string, std::filesystem::path>> list_backups();
// Puts a backup in place of the vault file through the atomic write path; errors are thrown.
void restore_from_backup(const std::filesystem::path& backup_path);

}  // namespace kiv::backups

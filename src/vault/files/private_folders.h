#pragma once

// Making the folder that is to hold the vault file.

#include <filesystem>

namespace kiv::files {

// Creates `folder` together with every missing folder above it (an empty path means the current
// folder). The folders made here are owner-only on POSIX (rwx for the owner alone); on Windows
// they take the access list of the folder they are made in. Folders that exist already are left
// as they are. Throws std::filesystem::filesystem_error carrying the system's reason, also when
// something other than a folder stands at one of the places.
void create_private_folders(const std::filesystem::path& folder);

}  // namespace kiv::files

#pragma once

// The user's home folder on Windows, found one way for the whole program: the paths table
// (platform_paths.cpp) and the PIN file both ask here. Plain Win32, no Qt.

#include <windows.h>

#include <filesystem>
#include <functional>
#include <optional>

namespace kiv::app::windows {

// Looks up an environment variable; its value as a path, nothing when it is unset.
using PathEnv = std::function<std::optional<std::filesystem::path>(const wchar_t* name)>;

// The process environment, read through the wide API so names in any script arrive whole.
std::optional<std::filesystem::path> process_env_path(const wchar_t* name);

// %USERPROFILE% when set and non-empty, else %HOMEDRIVE%%HOMEPATH% when both are, else the
// profile folder Windows knows for the account, else the current folder (C:\ when even that is
// unknown): never empty, always absolute.
std::filesystem::path home_folder(const PathEnv& env);

// The folder Windows knows for the account under `id` (FOLDERID_Profile, FOLDERID_Documents...);
// empty when it knows none.
std::filesystem::path known_folder(const GUID& id);

}  // namespace kiv::app::windows

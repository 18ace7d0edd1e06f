#pragma once

// Where this system keeps a user's files: the pieces of the paths table (app/paths.h) that
// differ between systems. One implementation per system (app/posix/, app/windows/).

#include <filesystem>

#include "app/paths.h"

namespace kiv::app::platform {

// The user's home folder; never empty.
std::filesystem::path home_folder(const EnvGetter& env);

// The user's Documents folder, where the first-run data location window proposes the vault.
std::filesystem::path documents_folder(const std::filesystem::path& home);

// The folder that holds the settings folder CONFIG_DIR_NAME.
std::filesystem::path config_base(const EnvGetter& env, const std::filesystem::path& home);

// The file the single-instance lock is taken on; empty where the lock is no file.
std::filesystem::path single_instance_lock_file(const EnvGetter& env,
                                                const std::filesystem::path& config_dir);

}  // namespace kiv::app::platform

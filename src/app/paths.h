#pragma once

// The fixed file locations of the program, computed once from the environment at start.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace kiv::app {

// Looks up an environment variable; its value as UTF-8, nothing when it is unset.
using EnvGetter = std::function<std::optional<std::string>(const char* name)>;

struct Paths {
    // home/.kiv_passwords.dat: where earlier versions kept the vault file.
    std::filesystem::path LEGACY_DATA_FILE;
    // Documents/kiv_passwords.dat: the path the first-run data location window proposes. Documents
    // is home/Documents; on Windows, when home is the account's profile, the Documents folder
    // Windows knows (which OneDrive may have moved).
    std::filesystem::path DEFAULT_DATA_FILE;
    // The settings folder: $APPDATA when set and non-empty; else, on POSIX systems,
    // $XDG_CONFIG_HOME when set and absolute, else home/.config, and on Windows home itself;
    // then "KIVPasswordManager".
    std::filesystem::path CONFIG_DIR;
    // CONFIG_DIR/config.json.
    std::filesystem::path CONFIG_FILE;
    // The per-user file the single-instance lock is taken on: in $XDG_RUNTIME_DIR when set and
    // absolute, else in CONFIG_DIR. Empty on Windows, where the lock is a named mutex.
    std::filesystem::path SINGLE_INSTANCE_LOCK_FILE;
};

inline constexpr const char* CONFIG_DIR_NAME = "KIVPasswordManager";
inline constexpr const char* CONFIG_FILE_NAME = "config.json";
inline constexpr const char* LEGACY_DATA_FILE_NAME = ".kiv_passwords.dat";
inline constexpr const char* DEFAULT_DATA_FILE_NAME = "kiv_passwords.dat";
inline constexpr const char* SINGLE_INSTANCE_LOCK_NAME = "KIV_PasswordManager_SingleInstance.lock";

// The process environment (getenv; on Windows the wide environment, converted to UTF-8).
std::optional<std::string> process_env(const char* name);

// The table for the given environment. Home is, on POSIX systems, $HOME when set and non-empty,
// else the account's home folder from the password database; on Windows %USERPROFILE% when set
// and non-empty, else %HOMEDRIVE%%HOMEPATH% when both are, else the profile folder Windows
// knows for the account.
Paths compute_paths(const EnvGetter& env);

// The table of this process, computed from the process environment on first use and kept.
const Paths& paths();

}  // namespace kiv::app

// The paths table on Windows: home is %USERPROFILE%, else %HOMEDRIVE%%HOMEPATH%, else the
// profile folder Windows knows for the account; settings live in %APPDATA%, else in home. The
// environment is read through the wide API, so names in any script arrive whole. There is no
// lock file: the single-instance lock is a named mutex.

#include "app/platform_paths.h"

#include <shlobj.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "app/resource_path.h"
#include "vault/path_text.h"

namespace kiv::app {
namespace {

std::optional<std::wstring> wide_env(const wchar_t* name) {
    std::wstring value(64, L'\0');
    for (;;) {
        ::SetLastError(ERROR_SUCCESS);
        const DWORD got =
            ::GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
        if (got == 0) {
            if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
            return std::wstring();
        }
        // Too small: `got` is the size needed, terminator included.
        if (got >= value.size()) {
            value.resize(got);
            continue;
        }
        value.resize(got);
        return value;
    }
}

std::optional<std::filesystem::path> non_empty(const EnvGetter& env, const char* name) {
    auto value = env(name);
    if (!value || value->empty()) return std::nullopt;
    return files::path_from_utf8(*value);
}

std::filesystem::path known_profile_folder() {
    PWSTR folder = nullptr;
    std::filesystem::path result;
    if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_Profile, 0, nullptr, &folder)) && folder) {
        result = folder;
    }
    ::CoTaskMemFree(folder);
    return result;
}

}  // namespace

std::optional<std::string> process_env(const char* name) {
    const std::wstring wide_name(name, name + std::strlen(name));
    const auto value = wide_env(wide_name.c_str());
    if (!value) return std::nullopt;
    return files::utf8_of(std::filesystem::path(*value));
}

std::filesystem::path program_folder() {
    std::wstring file(MAX_PATH, L'\0');
    for (;;) {
        const DWORD got =
            ::GetModuleFileNameW(nullptr, file.data(), static_cast<DWORD>(file.size()));
        if (got == 0) break;
        if (got < file.size()) {
            file.resize(got);
            return std::filesystem::path(file).parent_path();
        }
        file.resize(file.size() * 2);  // cut short: try again with more room
    }
    std::error_code ec;
    auto cwd = std::filesystem::current_path(ec);
    return ec ? std::filesystem::path(L"C:\\") : cwd;
}

namespace platform {

std::filesystem::path home_folder(const EnvGetter& env) {
    if (auto profile = non_empty(env, "USERPROFILE")) return *profile;
    auto drive = env("HOMEDRIVE");
    auto path = env("HOMEPATH");
    if (drive && !drive->empty() && path && !path->empty()) {
        return files::path_from_utf8(*drive + *path);
    }
    if (auto profile = known_profile_folder(); !profile.empty()) return profile;
    // No home at all: keep the paths absolute rather than relative to wherever we started.
    std::error_code ec;
    auto cwd = std::filesystem::current_path(ec);
    return ec ? std::filesystem::path(L"C:\\") : cwd;
}

std::filesystem::path config_base(const EnvGetter& env, const std::filesystem::path& home) {
    if (auto appdata = non_empty(env, "APPDATA")) return *appdata;
    return home;
}

std::filesystem::path single_instance_lock_file(const EnvGetter&, const std::filesystem::path&) {
    return {};
}

}  // namespace platform
}  // namespace kiv::app

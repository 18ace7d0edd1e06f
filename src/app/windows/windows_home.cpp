#include "app/windows/windows_home.h"

#include <shlobj.h>
#include <windows.h>

#include <string>

namespace kiv::app::windows {
namespace {

std::optional<std::filesystem::path> non_empty(const PathEnv& env, const wchar_t* name) {
    auto value = env(name);
    if (!value || value->empty()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<std::filesystem::path> process_env_path(const wchar_t* name) {
    std::wstring value(64, L'\0');
    for (;;) {
        ::SetLastError(ERROR_SUCCESS);
        const DWORD got =
            ::GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
        if (got == 0) {
            if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
            return std::filesystem::path();
        }
        // Too small: `got` is the size needed, terminator included.
        if (got >= value.size()) {
            value.resize(got);
            continue;
        }
        value.resize(got);
        return std::filesystem::path(value);
    }
}

std::filesystem::path known_folder(const GUID& id) {
    PWSTR folder = nullptr;
    std::filesystem::path result;
    if (SUCCEEDED(::SHGetKnownFolderPath(id, 0, nullptr, &folder)) && folder) {
        result = folder;
    }
    ::CoTaskMemFree(folder);
    return result;
}

std::filesystem::path home_folder(const PathEnv& env) {
    if (auto profile = non_empty(env, L"USERPROFILE")) return *profile;
    auto drive = non_empty(env, L"HOMEDRIVE");
    auto path = non_empty(env, L"HOMEPATH");
    if (drive && path) return std::filesystem::path(drive->native() + path->native());
    if (auto profile = known_folder(FOLDERID_Profile); !profile.empty()) return profile;
    // No home at all: keep the paths absolute rather than relative to wherever we started.
    std::error_code ec;
    auto cwd = std::filesystem::current_path(ec);
    return ec ? std::filesystem::path(L"C:\\") : cwd;
}

}  // namespace kiv::app::windows

// The paths table on Windows: home is %USERPROFILE%, else %HOMEDRIVE%%HOMEPATH%, else the
// profile folder Windows knows for the account (windows_home.h, which the PIN file asks too);
// settings live in %APPDATA%, else in home; the proposed vault folder is the Documents folder
// Windows knows. The environment is read through the wide API, so names in any script arrive
// whole. There is no lock file: the single-instance lock is a named mutex.

#include "app/platform_paths.h"

#include <shlobj.h>
#include <windows.h>

#include <cstring>
#include <cwchar>
#include <string>

#include "app/resource_path.h"
#include "app/windows/windows_home.h"
#include "vault/files/path_text.h"

namespace kiv::app {
namespace {

std::optional<std::filesystem::path> non_empty(const EnvGetter& env, const char* name) {
    auto value = env(name);
    if (!value || value->empty()) return std::nullopt;
    return files::path_from_utf8(*value);
}

bool same_folder(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code ec;
    return a == b || std::filesystem::equivalent(a, b, ec);
}

}  // namespace

std::optional<std::string> process_env(const char* name) {
    const std::wstring wide_name(name, name + std::strlen(name));
    const auto value = windows::process_env_path(wide_name.c_str());
    if (!value) return std::nullopt;
    return files::utf8_of(*value);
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
    return windows::home_folder([&](const wchar_t* name) -> std::optional<std::filesystem::path> {
        const std::string narrow(name, name + std::wcslen(name));  // the names are ASCII
        auto value = env(narrow.c_str());
        if (!value) return std::nullopt;
        return files::path_from_utf8(*value);
    });
}

// OneDrive, a policy or the user may have moved Documents away from the profile; Windows knows
// where it is. A home other than the account's profile (USERPROFILE pointed elsewhere) keeps its
// own Documents folder.
std::filesystem::path documents_folder(const std::filesystem::path& home) {
    const std::filesystem::path profile = windows::known_folder(FOLDERID_Profile);
    if (!profile.empty() && same_folder(home, profile)) {
        if (auto documents = windows::known_folder(FOLDERID_Documents); !documents.empty()) {
            return documents;
        }
    }
    return home / "Documents";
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

// The paths table on POSIX systems: home is $HOME, else the account's home folder; settings
// follow APPDATA, then the XDG convention; the single-instance lock file lives in the runtime
// folder. The running program is found through /proc.

#include "app/platform_paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "app/resource_path.h"
#include "vault/files/path_text.h"

namespace kiv::app {
namespace {

std::filesystem::path account_home() {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd pw{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir && *found->pw_dir) {
        return found->pw_dir;
    }
    return {};
}

}  // namespace

std::optional<std::string> process_env(const char* name) {
    if (const char* value = std::getenv(name)) return std::string(value);
    return std::nullopt;
}

std::filesystem::path program_folder() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec && exe.is_absolute()) return exe.parent_path();
    auto cwd = std::filesystem::current_path(ec);
    return ec ? std::filesystem::path("/") : cwd;
}

namespace platform {

std::filesystem::path home_folder(const EnvGetter& env) {
    if (auto home = env("HOME"); home && !home->empty()) return files::path_from_utf8(*home);
    if (auto home = account_home(); !home.empty()) return home;
    // No home at all: keep the paths absolute rather than relative to wherever we started.
    std::error_code ec;
    auto cwd = std::filesystem::current_path(ec);
    return ec ? std::filesystem::path("/") : cwd;
}

std::filesystem::path documents_folder(const std::filesystem::path& home) {
    return home / "Documents";
}

std::filesystem::path config_base(const EnvGetter& env, const std::filesystem::path& home) {
    if (auto appdata = env("APPDATA"); appdata && !appdata->empty()) {
        return files::path_from_utf8(*appdata);
    }
    if (auto xdg = env("XDG_CONFIG_HOME")) {
        const auto base = files::path_from_utf8(*xdg);
        if (base.is_absolute()) return base;
    }
    return home / ".config";
}

std::filesystem::path single_instance_lock_file(const EnvGetter& env,
                                                const std::filesystem::path& config_dir) {
    if (auto runtime = env("XDG_RUNTIME_DIR")) {
        const auto folder = files::path_from_utf8(*runtime);
        if (folder.is_absolute()) return folder / SINGLE_INSTANCE_LOCK_NAME;
    }
    return config_dir / SINGLE_INSTANCE_LOCK_NAME;
}

}  // namespace platform
}  // namespace kiv::app

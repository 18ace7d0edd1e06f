#include "support/scratch_folder.h"

#include <stdlib.h>
#ifdef _WIN32
#include <windows.h>
#endif

#include <chrono>
#include <random>
#include <stdexcept>
#include <string>

namespace kiv::bench {
namespace {

void set_env(const char* name, const std::filesystem::path& value) {
#ifdef _WIN32
    // Both copies of the environment: the process's block and the C runtime's (what Qt reads).
    const std::wstring wide_name(name, name + std::char_traits<char>::length(name));
    ::_wputenv_s(wide_name.c_str(), value.c_str());
    ::SetEnvironmentVariableW(wide_name.c_str(), value.c_str());
#else
    ::setenv(name, value.c_str(), 1);
#endif
}

class ScratchFolder {
public:
    ScratchFolder() {
        std::random_device device;
        std::mt19937_64 random(device() ^
                               static_cast<std::uint64_t>(
                                   std::chrono::steady_clock::now().time_since_epoch().count()));
        const auto temp = std::filesystem::temp_directory_path();
        for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
            const auto candidate = temp / ("kiv-bench-" + std::to_string(random() % 1000000000));
            if (std::filesystem::create_directory(candidate)) path_ = candidate;
        }
        if (path_.empty()) throw std::runtime_error("cannot make a scratch folder");
        std::filesystem::create_directories(path_ / "home");
        std::filesystem::create_directories(path_ / "appdata");
        set_env("HOME", path_ / "home");
        set_env("USERPROFILE", path_ / "home");
        set_env("APPDATA", path_ / "appdata");
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace

const std::filesystem::path& scratch_folder() {
    static const ScratchFolder folder;
    return folder.path();
}

}  // namespace kiv::bench

#include "support/test_env.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "app/paths.h"
#include "vault/files/path_text.h"

namespace kiv::test {
namespace {

// A folder no other run uses, in the system's temp folder.
std::filesystem::path make_root() {
    std::random_device device;
    std::mt19937_64 random(
        device() ^
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    const auto temp = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto root =
            temp / u8path("kiv-test-保管庫🔐-" + std::to_string(random() % 1000000000));
        if (std::filesystem::create_directory(root)) return root;
    }
    throw std::runtime_error("cannot make a test folder in " + u8text(temp));
}

// Gives every test program a private home and APPDATA so no test touches the real ones.
class Environment : public ::testing::Environment {
public:
    void SetUp() override {
        std::filesystem::create_directories(home_dir());
        std::filesystem::create_directories(appdata_dir());
        set_env("HOME", u8text(home_dir()));
        set_env("USERPROFILE", u8text(home_dir()));
        set_env("APPDATA", u8text(appdata_dir()));
        set_env("XDG_CONFIG_HOME", std::nullopt);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(test_root(), ec);
    }
};

[[maybe_unused]] const auto* const registered =
    ::testing::AddGlobalTestEnvironment(new Environment);

}  // namespace

const std::filesystem::path& test_root() {
    static const std::filesystem::path root = make_root();
    return root;
}

std::filesystem::path home_dir() {
    return test_root() / u8path("home ユーザー😀");
}

std::filesystem::path appdata_dir() {
    return test_root() / u8path("appdata 設定😀");
}

TempDir::TempDir() {
    static std::atomic<int> counter{0};
    path_ = test_root() / ("t" + std::to_string(counter++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TempDir::operator/(const std::string& name) const {
    return path_ / u8path(name);
}

std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + u8text(p));
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void write_file(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + u8text(p));
    out << bytes;
}

std::filesystem::path u8path(const std::string& utf8) {
    return files::path_from_utf8(utf8);
}

std::string u8text(const std::filesystem::path& p) {
    return files::utf8_of(p);
}

ScopedEnv::ScopedEnv(const char* name, const std::optional<std::string>& value)
    : name_(name), previous_(app::process_env(name)) {
    set_env(name, value);
}

ScopedEnv::~ScopedEnv() {
    set_env(name_, previous_);
}

}  // namespace kiv::test

#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace kiv::test {

// A fresh folder under the test run's private temp root, removed on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const;

private:
    std::filesystem::path path_;
};

// The temp root of this test run. Its name holds Japanese text and an emoji, so every file the
// tests make lies under a path that is no ASCII (and, on Windows, no ANSI code page text).
const std::filesystem::path& test_root();
// The home folder (HOME, and USERPROFILE for Windows) and the APPDATA folder of every test
// program: folders inside test_root().
std::filesystem::path home_dir();
std::filesystem::path appdata_dir();

std::string read_file(const std::filesystem::path& p);
void write_file(const std::filesystem::path& p, const std::string& bytes);

// The path named by UTF-8 text, and a path as UTF-8 text (vault/path_text.h).
std::filesystem::path u8path(const std::string& utf8);
std::string u8text(const std::filesystem::path& p);

// Sets an environment variable of this process to UTF-8 `value`, or removes it (nothing).
// Where the system keeps a wide environment (Windows) the value goes there whole.
void set_env(const char* name, const std::optional<std::string>& value);

// Sets an environment variable for its lifetime, then puts back what was there before.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::optional<std::string>& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> previous_;
};

}  // namespace kiv::test

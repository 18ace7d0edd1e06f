// The settings file on Windows: %APPDATA%\KIVPasswordManager\config.json, or the same folder in
// the profile when APPDATA is empty or unset, found from the real environment of a starting
// program (a child process: the paths are fixed once per process); and a vault path in any
// script written to it as UTF-8 and read back whole.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "app/config.h"
#include "app/data_file.h"
#include "app/paths.h"
#include "app/settings_fixture.h"
#include "app/startup.h"
#include "support/test_env.h"

namespace kiv::app {
namespace {

namespace fs = std::filesystem;
using test::u8path;
using test::u8text;

constexpr const char* CHILD_CASE = "KIV_TEST_SETTINGS_CHILD";
constexpr const char* CHILD_PROFILE = "KIV_TEST_SETTINGS_PROFILE";
constexpr const char* CHILD_APPDATA = "KIV_TEST_SETTINGS_APPDATA";

// Runs this test program again with only the child test below; its exit status.
DWORD run_child() {
    std::wstring exe(32768, L'\0');
    exe.resize(::GetModuleFileNameW(nullptr, exe.data(), static_cast<DWORD>(exe.size())));
    std::wstring command =
        L"\"" + exe + L"\" --gtest_filter=WindowsSettingsChild.* --gtest_brief=1";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &process)) {
        ADD_FAILURE() << "cannot start the child: " << ::GetLastError();
        return 1;
    }
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 1;
    ::GetExitCodeProcess(process.hProcess, &status);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return status;
}

// The child: starts as the program does, with the profile and APPDATA the parent asked for
// (the test environment has set its own by now, and the paths are read at first use).
TEST(WindowsSettingsChild, SavesTheSettingsAsTheProgramWould) {
    const auto which = process_env(CHILD_CASE);
    if (!which) GTEST_SKIP() << "runs only as the child of WindowsSettings tests";
    test::set_env("USERPROFILE", process_env(CHILD_PROFILE));
    test::set_env("HOME", std::nullopt);
    if (*which == "set") test::set_env("APPDATA", process_env(CHILD_APPDATA));
    if (*which == "empty") test::set_env("APPDATA", "");
    if (*which == "unset") test::set_env("APPDATA", std::nullopt);
    save_auto_lock_minutes(7);
    save_data_file_path(u8path(*process_env(CHILD_PROFILE)) / u8path("保管庫🔐") / "kiv.dat");
}

TEST(WindowsSettings, TheSettingsFileIsInAppdataElseInTheProfile) {
    struct Case {
        const char* which;
        bool in_appdata;
    };
    const Case cases[] = {{"set", true}, {"empty", false}, {"unset", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.which);
        test::TempDir dir;
        const fs::path profile = dir / "ユーザー😀";
        const fs::path appdata = profile / "AppData" / "Roaming";
        fs::create_directories(appdata);
        test::ScopedEnv which(CHILD_CASE, c.which);
        test::ScopedEnv with_profile(CHILD_PROFILE, u8text(profile));
        test::ScopedEnv with_appdata(CHILD_APPDATA, u8text(appdata));
        ASSERT_EQ(run_child(), 0u);

        // Looked up by its UTF-16 name, as Windows' own programs would.
        const std::wstring base = c.in_appdata
                                      ? dir.path().native() + L"\\ユーザー😀\\AppData\\Roaming"
                                      : dir.path().native() + L"\\ユーザー😀";
        const std::wstring settings = base + L"\\KIVPasswordManager\\config.json";
        ASSERT_NE(::GetFileAttributesW(settings.c_str()), INVALID_FILE_ATTRIBUTES);
        const std::string vault = u8text(profile / u8path("保管庫🔐") / "kiv.dat");
        std::string escaped;  // the path as JSON text: backslashes doubled
        for (const char ch : vault)
            escaped += ch == '\\' ? std::string("\\\\") : std::string(1, ch);
        EXPECT_EQ(test::read_file(fs::path(settings)),
                  "{\"auto_lock_minutes\": 7, \"data_file\": \"" + escaped + "\"}");
        const fs::path elsewhere = (c.in_appdata ? profile : appdata) / "KIVPasswordManager";
        EXPECT_FALSE(fs::exists(elsewhere)) << elsewhere;
    }
}

class WindowsSettingsFile : public test_support::SettingsFixture {};

TEST_F(WindowsSettingsFile, ItLivesUnderTheAppdataOfTheEnvironment) {
    std::wstring appdata(32768, L'\0');
    appdata.resize(
        ::GetEnvironmentVariableW(L"APPDATA", appdata.data(), static_cast<DWORD>(appdata.size())));
    save_auto_lock_minutes(3);
    EXPECT_NE(::GetFileAttributesW((appdata + L"\\KIVPasswordManager\\config.json").c_str()),
              INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(paths().CONFIG_FILE, fs::path(appdata) / "KIVPasswordManager" / "config.json");
}

TEST_F(WindowsSettingsFile, AVaultPathInAnyScriptRoundTrips) {
    const fs::path vault = u8path("D:\\保管庫🔐\\ユーザー😀\\kiv_passwords.dat");
    save_data_file_path(vault);
    EXPECT_EQ(test::read_file(paths().CONFIG_FILE),
              "{\"data_file\": \"D:\\\\保管庫🔐\\\\ユーザー😀\\\\kiv_passwords.dat\"}");
    const auto loaded = load_saved_data_file_path();
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->native(), L"D:\\保管庫🔐\\ユーザー😀\\kiv_passwords.dat");

    // The next start takes it as the vault path.
    EXPECT_EQ(ensure_data_file_configured([](const fs::path& p) { return p; }).source,
              DataFileSetup::Source::settings);
    EXPECT_EQ(DATA_FILE.native(), L"D:\\保管庫🔐\\ユーザー😀\\kiv_passwords.dat");
}

// A settings file written with "/" (by hand, or by an earlier version) names the same vault,
// read with Windows' own separators; the next write of the path keeps them.
TEST_F(WindowsSettingsFile, AVaultPathWrittenWithSlashesIsReadWithBackslashes) {
    fs::create_directories(paths().CONFIG_DIR);
    test::write_file(paths().CONFIG_FILE,
                     "{\"data_file\": \"C:/Users/山田/Documents/kiv_passwords.dat\", "
                     "\"auto_lock_minutes\": 5}");
    const auto loaded = load_saved_data_file_path();
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->native(), L"C:\\Users\\山田\\Documents\\kiv_passwords.dat");
    EXPECT_EQ(ensure_data_file_configured([](const fs::path& p) { return p; }).source,
              DataFileSetup::Source::settings);
    EXPECT_EQ(DATA_FILE.native(), L"C:\\Users\\山田\\Documents\\kiv_passwords.dat");
    EXPECT_EQ(load_auto_lock_minutes(), 5);

    save_data_file_path(DATA_FILE);
    EXPECT_EQ(test::read_file(paths().CONFIG_FILE),
              "{\"data_file\": \"C:\\\\Users\\\\山田\\\\Documents\\\\kiv_passwords.dat\", "
              "\"auto_lock_minutes\": 5}");
}

TEST_F(WindowsSettingsFile, ALegacyVaultInAUnicodeProfileIsFoundAndRemembered) {
    test::write_file(paths().LEGACY_DATA_FILE, "legacy");
    EXPECT_EQ(ensure_data_file_configured([](const fs::path& p) { return p; }).source,
              DataFileSetup::Source::legacy);
    EXPECT_EQ(DATA_FILE, test::home_dir() / ".kiv_passwords.dat");
    EXPECT_NE(DATA_FILE.native().find(L"ユーザー😀"), std::wstring::npos);
    EXPECT_EQ(load_saved_data_file_path(), DATA_FILE);
}

}  // namespace
}  // namespace kiv::app

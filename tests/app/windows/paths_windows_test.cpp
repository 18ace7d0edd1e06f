// The paths table on Windows: home is USERPROFILE, else HOMEDRIVE + HOMEPATH, else the profile
// folder Windows knows; the settings folder is APPDATA when set and non-empty, else home; HOME
// and the XDG variables mean nothing; there is no lock file (the lock is a named mutex).

#include <gtest/gtest.h>
#include <shlobj.h>
#include <windows.h>

#include <string>

#include "app/fake_env.h"
#include "app/paths.h"
#include "support/test_env.h"

namespace kiv::app {
namespace {

using std::filesystem::path;
using test::u8path;
using test_support::EnvTable;
using test_support::fake_env;

path known_profile() {
    PWSTR folder = nullptr;
    path result;
    if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_Profile, 0, nullptr, &folder))) result = folder;
    ::CoTaskMemFree(folder);
    return result;
}

struct HomeCase {
    const char* name;
    EnvTable env;
    path home;         // empty: the profile folder Windows knows
    path config_base;  // empty: home
};

TEST(WindowsPathsTest, HomeAndSettingsFolderFollowTheWindowsVariables) {
    const HomeCase cases[] = {
        {"APPDATA set", {{"USERPROFILE", "C:\\u"}, {"APPDATA", "D:\\a"}}, "C:\\u", "D:\\a"},
        {"APPDATA empty", {{"USERPROFILE", "C:\\u"}, {"APPDATA", ""}}, "C:\\u", {}},
        {"APPDATA unset", {{"USERPROFILE", "C:\\u"}}, "C:\\u", {}},
        {"HOME is no home here",
         {{"HOME", "C:\\h"}, {"USERPROFILE", "C:\\u"}, {"APPDATA", "D:\\a"}},
         "C:\\u",
         "D:\\a"},
        {"XDG_CONFIG_HOME is no settings folder here",
         {{"USERPROFILE", "C:\\u"}, {"XDG_CONFIG_HOME", "C:\\x"}},
         "C:\\u",
         {}},
        {"HOMEDRIVE and HOMEPATH",
         {{"HOMEDRIVE", "E:"}, {"HOMEPATH", "\\Users\\u"}, {"APPDATA", "D:\\a"}},
         "E:\\Users\\u",
         "D:\\a"},
        {"USERPROFILE empty",
         {{"USERPROFILE", ""}, {"HOMEDRIVE", "E:"}, {"HOMEPATH", "\\Users\\u"}},
         "E:\\Users\\u",
         {}},
        {"USERPROFILE wins over HOMEDRIVE and HOMEPATH",
         {{"USERPROFILE", "C:\\u"}, {"HOMEDRIVE", "E:"}, {"HOMEPATH", "\\Users\\e"}},
         "C:\\u",
         {}},
        {"HOMEPATH alone", {{"HOMEPATH", "\\Users\\u"}, {"HOME", "C:\\h"}}, {}, {}},
        {"HOMEDRIVE alone", {{"HOMEDRIVE", "E:"}}, {}, {}},
        {"nothing at all", {}, {}, {}},
        {"Japanese and emoji",
         {{"USERPROFILE", "C:\\Users\\ユーザー😀"},
          {"APPDATA", "C:\\Users\\ユーザー😀\\AppData\\Roaming"}},
         u8path("C:\\Users\\ユーザー😀"),
         u8path("C:\\Users\\ユーザー😀\\AppData\\Roaming")},
    };
    const path profile = known_profile();
    ASSERT_FALSE(profile.empty());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Paths p = compute_paths(fake_env(c.env));
        const path home = c.home.empty() ? profile : c.home;
        const path base = c.config_base.empty() ? home : c.config_base;
        EXPECT_EQ(p.LEGACY_DATA_FILE, home / ".kiv_passwords.dat");
        EXPECT_EQ(p.DEFAULT_DATA_FILE, home / "Documents" / "kiv_passwords.dat");
        EXPECT_EQ(p.CONFIG_DIR, base / "KIVPasswordManager");
        EXPECT_EQ(p.CONFIG_FILE, base / "KIVPasswordManager" / "config.json");
        EXPECT_TRUE(p.SINGLE_INSTANCE_LOCK_FILE.empty()) << p.SINGLE_INSTANCE_LOCK_FILE;
    }
}

// The real environment, through the wide API: a profile and APPDATA whose names are no ANSI
// text arrive whole.
TEST(WindowsPathsTest, TheProcessEnvironmentGivesUnicodeFoldersWhole) {
    const path profile = test::test_root() / u8path("ユーザー😀");
    const path appdata = profile / "AppData" / "Roaming";
    test::ScopedEnv set_profile("USERPROFILE", test::u8text(profile));
    test::ScopedEnv set_appdata("APPDATA", test::u8text(appdata));
    const Paths p = compute_paths(process_env);
    EXPECT_EQ(p.CONFIG_FILE, appdata / "KIVPasswordManager" / "config.json");
    EXPECT_EQ(p.LEGACY_DATA_FILE, profile / ".kiv_passwords.dat");
    EXPECT_EQ(test::u8text(p.CONFIG_DIR), test::u8text(appdata) + "\\KIVPasswordManager");

    // An empty APPDATA (which only the wide environment block can hold) means home.
    test::ScopedEnv empty_appdata("APPDATA", "");
    EXPECT_EQ(compute_paths(process_env).CONFIG_DIR, profile / "KIVPasswordManager");
}

}  // namespace
}  // namespace kiv::app

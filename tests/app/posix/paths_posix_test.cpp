// The paths table on POSIX systems: the XDG convention when APPDATA names no folder, the
// account's home when HOME names none, and the lock file in the runtime folder.

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <string>

#include "app/fake_env.h"
#include "app/paths.h"

namespace kiv::app {
namespace {

using std::filesystem::path;
using test_support::EnvTable;
using test_support::fake_env;

struct ConfigDirCase {
    const char* name;
    EnvTable env;
    path config_dir;
};

TEST(PosixPathsTest, ConfigDirFollowsAppdataThenXdgThenHome) {
    const ConfigDirCase cases[] = {
        {"appdata set", {{"HOME", "/h"}, {"APPDATA", "/a"}}, "/a/KIVPasswordManager"},
        {"appdata wins over xdg",
         {{"HOME", "/h"}, {"APPDATA", "/a"}, {"XDG_CONFIG_HOME", "/x"}},
         "/a/KIVPasswordManager"},
        {"appdata unset", {{"HOME", "/h"}}, "/h/.config/KIVPasswordManager"},
        {"appdata empty", {{"HOME", "/h"}, {"APPDATA", ""}}, "/h/.config/KIVPasswordManager"},
        {"xdg absolute",
         {{"HOME", "/h"}, {"APPDATA", ""}, {"XDG_CONFIG_HOME", "/x/conf"}},
         "/x/conf/KIVPasswordManager"},
        {"xdg relative ignored",
         {{"HOME", "/h"}, {"XDG_CONFIG_HOME", "rel/conf"}},
         "/h/.config/KIVPasswordManager"},
        {"xdg empty ignored",
         {{"HOME", "/h"}, {"XDG_CONFIG_HOME", ""}},
         "/h/.config/KIVPasswordManager"},
        {"USERPROFILE is no home here",
         {{"HOME", "/h"}, {"USERPROFILE", "/u"}},
         "/h/.config/KIVPasswordManager"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Paths p = compute_paths(fake_env(c.env));
        EXPECT_EQ(p.CONFIG_DIR, c.config_dir);
        EXPECT_EQ(p.CONFIG_FILE, c.config_dir / "config.json");
        EXPECT_EQ(p.LEGACY_DATA_FILE, path("/h/.kiv_passwords.dat"));
        EXPECT_EQ(p.DEFAULT_DATA_FILE, path("/h/Documents/kiv_passwords.dat"));
    }
}

TEST(PosixPathsTest, LockFileLivesInRuntimeDirWhenAbsoluteElseInConfigDir) {
    const EnvTable base{{"HOME", "/h"}, {"APPDATA", "/a"}};
    auto with = [&](EnvTable extra) {
        extra.insert(base.begin(), base.end());
        return compute_paths(fake_env(extra)).SINGLE_INSTANCE_LOCK_FILE;
    };
    EXPECT_EQ(with({{"XDG_RUNTIME_DIR", "/run/user/7"}}),
              path("/run/user/7/KIV_PasswordManager_SingleInstance.lock"));
    EXPECT_EQ(with({}), path("/a/KIVPasswordManager/KIV_PasswordManager_SingleInstance.lock"));
    EXPECT_EQ(with({{"XDG_RUNTIME_DIR", ""}}),
              path("/a/KIVPasswordManager/KIV_PasswordManager_SingleInstance.lock"));
    EXPECT_EQ(with({{"XDG_RUNTIME_DIR", "run"}}),
              path("/a/KIVPasswordManager/KIV_PasswordManager_SingleInstance.lock"));
}

TEST(PosixPathsTest, MissingOrEmptyHomeFallsBackToTheAccountsHome) {
    const passwd* pw = getpwuid(getuid());
    ASSERT_NE(pw, nullptr);
    for (const auto& env : {fake_env({}), fake_env({{"HOME", ""}})}) {
        const Paths p = compute_paths(env);
        EXPECT_EQ(p.LEGACY_DATA_FILE, path(pw->pw_dir) / ".kiv_passwords.dat");
        EXPECT_EQ(p.CONFIG_DIR, path(pw->pw_dir) / ".config" / "KIVPasswordManager");
    }
}

}  // namespace
}  // namespace kiv::app

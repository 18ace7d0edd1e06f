// The paths table on every system: APPDATA (in any script) holds the settings folder, the vault
// paths lie in home, and the process's own table comes from its environment.

#include "app/paths.h"

#include <gtest/gtest.h>

#include <string>

#include "app/fake_env.h"
#include "support/test_env.h"

namespace kiv::app {
namespace {

using std::filesystem::path;
using test::u8path;
using test_support::fake_env;

// Home given both ways: HOME (POSIX systems) and USERPROFILE (Windows).
test_support::EnvTable home_at(const std::string& home) {
    return {{"HOME", home}, {"USERPROFILE", home}};
}

TEST(PathsTest, AppdataHoldsTheSettingsFolderAndHomeTheVaultPaths) {
    struct Case {
        const char* name;
        std::string home;
        std::string appdata;
    };
    const Case cases[] = {
        {"plain", "/h", "/a"},
        {"Japanese and emoji", "/users/ユーザー😀", "/users/ユーザー😀/AppData/Roaming"},
        {"spaces and quotes", "/my home/\"q\"", "/my app data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto env = home_at(c.home);
        env["APPDATA"] = c.appdata;
        const Paths p = compute_paths(fake_env(env));
        EXPECT_EQ(p.CONFIG_DIR, u8path(c.appdata) / "KIVPasswordManager");
        EXPECT_EQ(p.CONFIG_FILE, u8path(c.appdata) / "KIVPasswordManager" / "config.json");
        EXPECT_EQ(p.LEGACY_DATA_FILE, u8path(c.home) / ".kiv_passwords.dat");
        EXPECT_EQ(p.DEFAULT_DATA_FILE, u8path(c.home) / "Documents" / "kiv_passwords.dat");
        // The text of each path is the text it was made of.
        EXPECT_EQ(test::u8text(p.CONFIG_DIR.parent_path()), c.appdata);
        EXPECT_EQ(test::u8text(p.LEGACY_DATA_FILE.parent_path()), c.home);
    }
}

TEST(PathsTest, TheProcessEnvironmentIsReadAsUtf8) {
    const char* name = "KIV_TEST_ENVIRONMENT_VALUE";
    const std::optional<std::string> values[] = {"ユーザー😀 \"x\"", "", "plain", std::nullopt};
    for (const auto& value : values) {
        SCOPED_TRACE(value.value_or("(unset)"));
        test::ScopedEnv set(name, value);
        EXPECT_EQ(process_env(name), value);
    }
}

TEST(PathsTest, ProcessTableComesFromTheEnvironmentAndIsComputedOnce) {
    const Paths& p = paths();
    EXPECT_EQ(&p, &paths());
    EXPECT_EQ(p.CONFIG_DIR, test::appdata_dir() / "KIVPasswordManager");
    EXPECT_EQ(p.LEGACY_DATA_FILE, test::home_dir() / ".kiv_passwords.dat");
    EXPECT_EQ(p.DEFAULT_DATA_FILE, test::home_dir() / "Documents" / "kiv_passwords.dat");
}

}  // namespace
}  // namespace kiv::app

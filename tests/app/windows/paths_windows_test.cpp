// The paths table on Windows: home is USERPROFILE, else HOMEDRIVE + HOMEPATH, else the profile
// folder Windows knows; the settings folder is APPDATA when set and non-empty, else home; HOME
// and the XDG variables mean nothing; there is no lock file (the lock is a named mutex).

#include <gtest/gtest.h>
#include <shlobj.h>
#include <windows.h>

#include <string>
#include <vector>

#include "app/fake_env.h"
#include "app/paths.h"
#include "support/test_env.h"

namespace kiv::app {
namespace {

using std::filesystem::path;
using test::u8path;
using test_support::EnvTable;
using test_support::fake_env;

path known_folder(const KNOWNFOLDERID& id) {
    PWSTR folder = nullptr;
    path result;
    if (SUCCEEDED(::SHGetKnownFolderPath(id, 0, nullptr, &folder))) result = folder;
    ::CoTaskMemFree(folder);
    return result;
}

// Moves the account's Documents folder as OneDrive does (the "Personal" value of User Shell
// Folders) for the object's lifetime, then puts the value back as it was.
class MovedDocuments {
public:
    explicit MovedDocuments(const path& folder) {
        EXPECT_EQ(
            ::RegOpenKeyExW(HKEY_CURRENT_USER, KEY, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key_),
            ERROR_SUCCESS);
        DWORD size = 0;
        had_ =
            ::RegQueryValueExW(key_, L"Personal", nullptr, &type_, nullptr, &size) == ERROR_SUCCESS;
        old_.resize(size);
        if (had_) {
            ::RegQueryValueExW(key_, L"Personal", nullptr, &type_, old_.data(), &size);
        }
        const std::wstring& text = folder.native();
        EXPECT_EQ(::RegSetValueExW(key_, L"Personal", 0, REG_SZ,
                                   reinterpret_cast<const BYTE*>(text.c_str()),
                                   static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
    }
    ~MovedDocuments() {
        if (had_) {
            ::RegSetValueExW(key_, L"Personal", 0, type_, old_.data(),
                             static_cast<DWORD>(old_.size()));
        } else {
            ::RegDeleteValueW(key_, L"Personal");
        }
        ::RegCloseKey(key_);
    }
    MovedDocuments(const MovedDocuments&) = delete;
    MovedDocuments& operator=(const MovedDocuments&) = delete;

private:
    static constexpr const wchar_t* KEY =
        L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
    HKEY key_ = nullptr;
    bool had_ = false;
    DWORD type_ = REG_EXPAND_SZ;
    std::vector<BYTE> old_;
};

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
    const path profile = known_folder(FOLDERID_Profile);
    ASSERT_FALSE(profile.empty());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Paths p = compute_paths(fake_env(c.env));
        const path home = c.home.empty() ? profile : c.home;
        const path base = c.config_base.empty() ? home : c.config_base;
        // The account's own profile has the Documents folder Windows knows; another home its own.
        const path documents =
            c.home.empty() ? known_folder(FOLDERID_Documents) : home / "Documents";
        EXPECT_EQ(p.LEGACY_DATA_FILE, home / ".kiv_passwords.dat");
        EXPECT_EQ(p.DEFAULT_DATA_FILE, documents / "kiv_passwords.dat");
        EXPECT_EQ(p.CONFIG_DIR, base / "KIVPasswordManager");
        EXPECT_EQ(p.CONFIG_FILE, base / "KIVPasswordManager" / "config.json");
        EXPECT_TRUE(p.SINGLE_INSTANCE_LOCK_FILE.empty()) << p.SINGLE_INSTANCE_LOCK_FILE;
    }
}

// OneDrive, a policy or the user may have moved Documents away from the profile: the proposed
// vault goes where Windows says Documents is.
TEST(WindowsPathsTest, TheProposedVaultIsInTheDocumentsFolderWindowsKnows) {
    const path profile = known_folder(FOLDERID_Profile);
    ASSERT_FALSE(profile.empty());
    const path moved = test::test_root() / u8path("OneDrive 😀") / u8path("ドキュメント");
    std::filesystem::create_directories(moved);
    MovedDocuments redirect(moved);
    ASSERT_EQ(known_folder(FOLDERID_Documents), moved);
    EXPECT_EQ(compute_paths(fake_env({{"USERPROFILE", test::u8text(profile)}})).DEFAULT_DATA_FILE,
              moved / "kiv_passwords.dat");
    EXPECT_EQ(compute_paths(fake_env({})).DEFAULT_DATA_FILE, moved / "kiv_passwords.dat");
    // A home of its own (USERPROFILE pointed elsewhere) keeps its own Documents folder.
    EXPECT_EQ(compute_paths(fake_env({{"USERPROFILE", "C:\\u"}})).DEFAULT_DATA_FILE,
              path("C:\\u") / "Documents" / "kiv_passwords.dat");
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

// Vault files under names that are no ANSI text (a folder "保管庫🔐") on Windows: the store saves
// and opens the vault there, backups are made, listed and restored there with the vault file's
// times, exports and imports go to such names, and the vault file moves between such folders,
// by rename or, between volumes, by a copy with its times. Each file is looked up afterwards by
// its UTF-16 name, as Windows' own programs would.

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "app/data_file.h"
#include "support/test_env.h"
#include "vault/files/file_move.h"
#include "vault/store/backups.h"
#include "vault/store/password_store.h"
#include "vault/store/store_test_peer.h"
#include "vault/transfer/export_import.h"
#include "vault/vault_test_helpers.h"

namespace kiv {
namespace {

namespace fs = std::filesystem;

struct Times {
    FILETIME accessed{};
    FILETIME written{};
};

std::uint64_t ticks(const FILETIME& t) {
    return (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

FILETIME filetime(std::uint64_t v) {
    return {static_cast<DWORD>(v), static_cast<DWORD>(v >> 32)};
}

// Now, in FILETIME ticks (100 ns), rounded to whole seconds.
std::uint64_t now_ticks() {
    FILETIME now{};
    ::GetSystemTimeAsFileTime(&now);
    return ticks(now) / 10'000'000 * 10'000'000;
}

Times times_of(const fs::path& p) {
    Times t;
    const HANDLE h = ::CreateFileW(p.c_str(), FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE) << p;
    EXPECT_TRUE(::GetFileTime(h, nullptr, &t.accessed, &t.written));
    ::CloseHandle(h);
    return t;
}

// Gives the file an access time an hour ahead and a modification time two hours back: a Linux
// file system under Wine (relatime) moves an access time on reading only when it is not after
// the change time, which setting the times has just made "now".
Times set_recent_times(const fs::path& p) {
    const std::uint64_t hour = 3600ull * 10'000'000;
    const Times t{filetime(now_ticks() + hour), filetime(now_ticks() - 2 * hour)};
    const HANDLE h = ::CreateFileW(p.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE) << p;
    EXPECT_TRUE(::SetFileTime(h, nullptr, &t.accessed, &t.written));
    ::CloseHandle(h);
    return t;
}

void expect_same_times(const Times& a, const Times& b) {
    EXPECT_EQ(ticks(a.accessed), ticks(b.accessed));
    EXPECT_EQ(ticks(a.written), ticks(b.written));
}

// The file is there under exactly this UTF-16 name.
bool exists_wide(const std::wstring& p) {
    return ::GetFileAttributesW(p.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::vector<std::wstring> names_in(const fs::path& folder) {
    std::vector<std::wstring> names;
    for (const auto& item : fs::directory_iterator(folder))
        names.push_back(item.path().filename().native());
    std::sort(names.begin(), names.end());
    return names;
}

Json unicode_payload_with(const std::string& site) {
    return Json{
        {"entries",
         Json::array({Json{
             {"site", site}, {"user", "太郎"}, {"password", "pw-" + site}, {"category", "web"}}})},
        {"categories",
         Json::array(
             {Json{{"key", "web"}, {"label", "ウェブ"}, {"icon", "🌐"}, {"color", "#2196f3"}}})}};
}

class UnicodeVault : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = app::DATA_FILE;
        fs::create_directories(folder);
        app::DATA_FILE = folder / "kiv_passwords.dat";
        test::write_file(app::DATA_FILE, json_text::dump_compact(
                                             test::format2_vault(unicode_payload_with("最初"))));
    }
    void TearDown() override { app::DATA_FILE = saved_; }

    std::wstring wide(const wchar_t* rest) const { return dir.path().native() + rest; }

    test::TempDir dir;
    const fs::path folder = dir / "保管庫🔐";
    fs::path saved_;
};

TEST_F(UnicodeVault, TheStoreSavesAndOpensTheVaultAndItsBackups) {
    const Times before = set_recent_times(app::DATA_FILE);
    const std::string first = test::read_file(app::DATA_FILE);
    {
        PasswordStore store;
        ASSERT_TRUE(store.file_exists());
        ASSERT_TRUE(store.login(test::VaultKeys::get().master));
        test::StorePeer::load_payload(store, unicode_payload_with("二番目😀"));
        store.save();
    }
    EXPECT_TRUE(exists_wide(wide(L"\\保管庫🔐\\kiv_passwords.dat")));
    EXPECT_FALSE(exists_wide(wide(L"\\保管庫🔐\\kiv_passwords.dat.tmp")));
    PasswordStore again;
    ASSERT_TRUE(again.login(test::VaultKeys::get().master));
    ASSERT_EQ(again.entries().size(), 1u);
    EXPECT_EQ(again.entries()[0].value("site"), "二番目😀");

    // The state before the save is a backup beside it, with the vault file's times.
    EXPECT_TRUE(exists_wide(wide(L"\\保管庫🔐\\.kiv_backup")));
    const auto listed = backups::list_backups();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].second.parent_path(), folder / ".kiv_backup");
    expect_same_times(times_of(listed[0].second), before);
    EXPECT_EQ(test::read_file(listed[0].second), first);
    EXPECT_EQ(names_in(folder / ".kiv_backup"),
              std::vector<std::wstring>{listed[0].second.filename().native()});

    // Restoring it puts the first content back.
    backups::restore_from_backup(listed[0].second);
    EXPECT_EQ(test::read_file(app::DATA_FILE), first);
    PasswordStore restored;
    ASSERT_TRUE(restored.login(test::VaultKeys::get().master));
    EXPECT_EQ(restored.entries()[0].value("site"), "最初");
}

TEST_F(UnicodeVault, ExportsAndImportsUseUnicodeFileNames) {
    PasswordStore store;
    ASSERT_TRUE(store.login(test::VaultKeys::get().master));
    const fs::path encrypted = folder / test::u8path("書き出し😀.json");
    const fs::path plain = folder / test::u8path("平文の書き出し.json");
    store.export_json(test::u8text(encrypted), "エクスポート用🔑");
    store.export_json_plain(test::u8text(plain));
    EXPECT_TRUE(exists_wide(wide(L"\\保管庫🔐\\書き出し😀.json")));
    EXPECT_TRUE(exists_wide(wide(L"\\保管庫🔐\\平文の書き出し.json")));
    EXPECT_TRUE(is_encrypted_export_file(encrypted));
    const Json from_encrypted =
        store.parse_import_file(test::u8text(encrypted), Secret("エクスポート用🔑"));
    const Json from_plain = store.parse_import_file(test::u8text(plain), std::nullopt);
    EXPECT_EQ(from_encrypted, from_plain);
    ASSERT_EQ(from_plain.size(), 1u);
    EXPECT_EQ(from_plain[0]["site"], "最初");
    // A missing file names itself whole.
    try {
        store.parse_import_file(test::u8text(folder / test::u8path("無い😀.json")), std::nullopt);
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("無い😀.json"), std::string::npos) << e.what();
    }
}

class UnicodeMove : public UnicodeVault {
protected:
    void SetUp() override {
        UnicodeVault::SetUp();
        from = app::DATA_FILE;
        bytes = test::read_file(from);
        before = set_recent_times(from);
        fs::create_directories(to.parent_path());
    }
    fs::path from;
    const fs::path to = dir / "新しい場所📁" / test::u8path("金庫.dat");
    std::string bytes;
    Times before;
};

TEST_F(UnicodeMove, ARenameMovesTheFile) {
    files::move_file(from, to);
    EXPECT_FALSE(exists_wide(wide(L"\\保管庫🔐\\kiv_passwords.dat")));
    EXPECT_TRUE(exists_wide(wide(L"\\新しい場所📁\\金庫.dat")));
    expect_same_times(times_of(to), before);
    EXPECT_EQ(test::read_file(to), bytes);
}

TEST_F(UnicodeMove, BetweenVolumesTheFileIsCopiedWithItsTimesAndReplacesTheTarget) {
    test::write_file(to, "someone else's file");
    int renames = 0;
    files::move_file(from, to, [&](const fs::path&, const fs::path&) {
        ++renames;
        return EXDEV;
    });
    EXPECT_EQ(renames, 1);
    expect_same_times(times_of(to), before);
    EXPECT_EQ(test::read_file(to), bytes);
    EXPECT_FALSE(fs::exists(from));
    // Nothing but the vault file is left in either folder.
    EXPECT_EQ(names_in(to.parent_path()), std::vector<std::wstring>{L"金庫.dat"});
    EXPECT_TRUE(names_in(folder).empty());
}

TEST_F(UnicodeMove, AnOriginalThatCannotBeRemovedStaysTheVaultAndTheCopyIsTakenBack) {
    // Another program reads the vault file and lets nobody remove it meanwhile.
    const HANDLE reader =
        ::CreateFileW(from.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    try {
        files::move_file(from, to, [](const fs::path&, const fs::path&) { return EXDEV; });
        ADD_FAILURE() << "no error";
    } catch (const std::system_error& e) {
        // The file is in use, which is no matter of permissions.
        EXPECT_EQ(e.code(), std::errc::device_or_resource_busy) << e.what();
        EXPECT_NE(std::string(e.what()).find("cannot remove " + test::u8text(from)),
                  std::string::npos)
            << e.what();
    }
    ::CloseHandle(reader);
    EXPECT_EQ(test::read_file(from), bytes);
    EXPECT_TRUE(names_in(to.parent_path()).empty());
}

TEST_F(UnicodeMove, AFailedRenameNamesBothPlacesAndMovesNothing) {
    struct Case {
        const char* name;
        std::function<void()> make_target;
        std::errc reason;
    };
    const Case cases[] = {
        {"a folder where the file should go", [&] { fs::create_directories(to / "inside"); },
         std::errc::is_a_directory},
        {"a read-only file",
         [&] {
             test::write_file(to, "read-only");
             ::SetFileAttributesW(to.c_str(), FILE_ATTRIBUTE_READONLY);
         },
         std::errc::permission_denied},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.make_target();
        try {
            files::move_file(from, to);
            ADD_FAILURE() << "no error";
        } catch (const std::system_error& e) {
            EXPECT_EQ(e.code(), c.reason) << e.what();
            EXPECT_NE(std::string(e.what()).find("cannot move " + test::u8text(from) + " to " +
                                                 test::u8text(to)),
                      std::string::npos)
                << e.what();
        }
        EXPECT_EQ(test::read_file(from), bytes);
        EXPECT_TRUE(fs::exists(to));
        ::SetFileAttributesW(to.c_str(), FILE_ATTRIBUTE_NORMAL);
        fs::remove_all(to);
    }
}

}  // namespace
}  // namespace kiv

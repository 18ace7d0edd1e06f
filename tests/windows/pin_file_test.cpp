// The PIN file functions of pin_file.h on Windows: USERPROFILE points at a fresh folder.

#include "quick_unlock/pin_file.h"

#include <shlobj.h>
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "app/windows/windows_home.h"
#include "quick_unlock/windows/dpapi_protection.h"
#include "quick_unlock/windows/pin_blob_file.h"
#include "support/windows/access_list.h"
#include "test_runner.h"

namespace qu = kiv::quick_unlock;

namespace {

// Points the home folder at a new empty folder for one test.
std::filesystem::path fresh_home() {
    const std::filesystem::path home = kiv::wintest::temp_dir();
    ::SetEnvironmentVariableW(L"USERPROFILE", home.c_str());
    return home;
}

std::string file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_bytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string loaded() {
    const std::optional<kiv::Secret> master = qu::load_pin_master();
    return master ? std::string(master->view()) : std::string("<nothing>");
}

}  // namespace

KIV_TEST(the_pin_file_is_in_the_home_folder) {
    const std::filesystem::path home = fresh_home();
    CHECK(qu::PIN_FILE() == home / ".kiv_pin.dat");
    CHECK(!qu::pin_file_exists());
    CHECK(!qu::load_pin_master());
}

KIV_TEST(saved_passwords_load_back_unchanged) {
    fresh_home();
    for (const char* password : {"ascii password 123", "かなカナの合言葉", "漢字の暗号鍵",
                                 "絵文字🔐🗝️👨‍👩‍👧"}) {
        qu::save_pin_master(kiv::Secret(password));
        CHECK(qu::pin_file_exists());
        CHECK_EQ(loaded(), std::string(password));
    }
}

KIV_TEST(the_file_holds_exactly_the_blob) {
    fresh_home();
    qu::save_pin_master(kiv::Secret("パスワード"));
    const std::string bytes = file_bytes(qu::PIN_FILE());
    REQUIRE(!bytes.empty());
    bool ok = qu::windows::dpapi_unprotect(
        bytes, qu::PIN_ENTROPY, [](std::string_view clear) { CHECK(clear == "パスワード"); });
    CHECK(ok);
    // A blob made the same way by hand reads back through load_pin_master.
    write_bytes(qu::PIN_FILE(), qu::windows::dpapi_protect("手作り", qu::PIN_ENTROPY));
    CHECK_EQ(loaded(), std::string("手作り"));
    // No temporary file is left beside it.
    int files = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator(qu::PIN_FILE().parent_path())) {
        ++files;
    }
    CHECK_EQ(files, 1);
}

KIV_TEST(the_pin_file_admits_its_owner_alone) {
    const std::filesystem::path home = fresh_home();
    auto expect_owner_only = [] {
        const kiv::test::AccessList seen = kiv::test::access_list_of(qu::PIN_FILE());
        CHECK(kiv::test::admits_owner_alone(seen));
        if (!kiv::test::admits_owner_alone(seen)) std::printf("    seen: %s\n", seen.text.c_str());
    };
    qu::save_pin_master(kiv::Secret("パスワード"));
    expect_owner_only();
    // Files others may read in its place and in place of its temporary file.
    std::filesystem::remove(qu::PIN_FILE());
    write_bytes(qu::PIN_FILE(), "old");
    write_bytes(home / ".kiv_pin.dat.tmp", "left over");
    REQUIRE(!kiv::test::admits_owner_alone(kiv::test::access_list_of(qu::PIN_FILE())));
    qu::save_pin_master(kiv::Secret("合言葉"));
    expect_owner_only();
    CHECK_EQ(loaded(), std::string("合言葉"));
}

// The home folder is found as the paths table finds it: USERPROFILE, else HOMEDRIVE + HOMEPATH,
// else the profile folder Windows knows.
KIV_TEST(the_home_folder_is_the_programs_home_folder) {
    PWSTR known = nullptr;
    REQUIRE(SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_Profile, 0, nullptr, &known)));
    const std::filesystem::path profile = known;
    ::CoTaskMemFree(known);
    struct Case {
        const wchar_t* userprofile;  // nullptr: unset
        const wchar_t* homedrive;
        const wchar_t* homepath;
        std::filesystem::path home;  // empty: the profile folder Windows knows
    };
    const Case cases[] = {
        {L"C:\\u", L"E:", L"\\e", L"C:\\u"},
        {L"", L"E:", L"\\Users\\e", L"E:\\Users\\e"},
        {nullptr, L"E:", L"\\Users\\e", L"E:\\Users\\e"},
        {nullptr, L"E:", nullptr, {}},
        {nullptr, nullptr, nullptr, {}},
    };
    const std::optional<std::filesystem::path> drive =
        kiv::app::windows::process_env_path(L"HOMEDRIVE");
    const std::optional<std::filesystem::path> path =
        kiv::app::windows::process_env_path(L"HOMEPATH");
    for (const Case& c : cases) {
        ::SetEnvironmentVariableW(L"USERPROFILE", c.userprofile);
        ::SetEnvironmentVariableW(L"HOMEDRIVE", c.homedrive);
        ::SetEnvironmentVariableW(L"HOMEPATH", c.homepath);
        CHECK(qu::PIN_FILE() == (c.home.empty() ? profile : c.home) / ".kiv_pin.dat");
    }
    ::SetEnvironmentVariableW(L"HOMEDRIVE", drive ? drive->c_str() : nullptr);
    ::SetEnvironmentVariableW(L"HOMEPATH", path ? path->c_str() : nullptr);
    fresh_home();
}

KIV_TEST(saving_again_replaces_the_whole_content) {
    fresh_home();
    qu::save_pin_master(kiv::Secret(std::string(500, 'x')));
    qu::save_pin_master(kiv::Secret("短い"));
    CHECK_EQ(loaded(), std::string("短い"));
}

KIV_TEST(damaged_foreign_or_empty_files_give_nothing) {
    fresh_home();
    qu::save_pin_master(kiv::Secret("パスワード"));
    const std::string good = file_bytes(qu::PIN_FILE());
    std::string changed = good;
    changed[changed.size() - 30] ^= 0x40;  // in the encrypted data
    const std::string other_entropy = qu::windows::dpapi_protect("パスワード", "KIV-PIN-0");
    const std::string not_utf8 = qu::windows::dpapi_protect("\xff\xfe bad", qu::PIN_ENTROPY);
    for (const std::string& bytes : {std::string(), changed, good.substr(0, 10), other_entropy,
                                     not_utf8, std::string("plain text")}) {
        write_bytes(qu::PIN_FILE(), bytes);
        CHECK_EQ(loaded(), std::string("<nothing>"));
    }
}

KIV_TEST(a_folder_in_place_of_the_file_gives_nothing_and_fails_a_save) {
    fresh_home();
    std::filesystem::create_directory(qu::PIN_FILE());
    CHECK(qu::pin_file_exists());
    CHECK(!qu::load_pin_master());
    bool threw = false;
    try {
        qu::save_pin_master(kiv::Secret("パスワード"));
    } catch (const qu::PinFileError& e) {
        threw = std::string(e.what()).find("PINファイル") != std::string::npos;
    }
    CHECK(threw);
}

KIV_TEST(a_missing_home_folder_fails_a_save_with_a_message) {
    const std::filesystem::path home = kiv::wintest::temp_dir() / "gone";
    ::SetEnvironmentVariableW(L"USERPROFILE", home.c_str());
    bool threw = false;
    try {
        qu::save_pin_master(kiv::Secret("パスワード"));
    } catch (const qu::PinFileError&) {
        threw = true;
    }
    CHECK(threw);
    CHECK(!qu::pin_file_exists());
}

KIV_TEST(deleting_says_whether_a_pin_file_is_left) {
    fresh_home();
    qu::save_pin_master(kiv::Secret("パスワード"));
    CHECK(qu::delete_pin_file());
    CHECK(qu::delete_pin_file());  // already gone: nothing is left either

    // A folder with something in it where the file belongs.
    std::filesystem::create_directories(qu::PIN_FILE() / "in-the-way");
    CHECK(!qu::delete_pin_file());
    CHECK(qu::pin_file_exists());
    std::filesystem::remove_all(qu::PIN_FILE());

    // A file another program holds open without letting it be deleted.
    qu::save_pin_master(kiv::Secret("パスワード"));
    HANDLE held = ::CreateFileW(qu::PIN_FILE().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    REQUIRE(held != INVALID_HANDLE_VALUE);
    CHECK(!qu::delete_pin_file());
    CHECK(qu::pin_file_exists());
    ::CloseHandle(held);
    CHECK(qu::delete_pin_file());
    CHECK(!qu::pin_file_exists());
}

KIV_TEST(deleting_twice_raises_nothing) {
    fresh_home();
    qu::save_pin_master(kiv::Secret("パスワード"));
    qu::delete_pin_file();
    CHECK(!qu::pin_file_exists());
    qu::delete_pin_file();
    CHECK(!qu::load_pin_master());
}

namespace {

bool is_hidden(const std::filesystem::path& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_HIDDEN);
}

}  // namespace

// Windows shows the dot-name plainly: the PIN file carries the hidden attribute, and a rewrite
// (which replaces the file) works over the hidden file and keeps it hidden, also with a hidden
// temporary file left by a write that broke off.
KIV_TEST(the_pin_file_is_hidden_and_can_be_rewritten) {
    const std::filesystem::path home = fresh_home();
    // Wine hides dot-names by itself unless told to show them (ShowDotFiles=Y, set by the
    // Windows stage): then the attribute cannot be told from the name.
    const std::filesystem::path probe = home / ".probe";
    std::filesystem::create_directory(probe);
    if (is_hidden(probe)) {
        std::printf("    skipped: this system hides dot-names by itself\n");
        return;
    }
    qu::save_pin_master(kiv::Secret("一回目"));
    CHECK(is_hidden(qu::PIN_FILE()));
    qu::save_pin_master(kiv::Secret("二回目"));
    CHECK(is_hidden(qu::PIN_FILE()));
    CHECK_EQ(loaded(), std::string("二回目"));

    const std::filesystem::path tmp = home / ".kiv_pin.dat.tmp";
    HANDLE left = ::CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_HIDDEN, nullptr);
    REQUIRE(left != INVALID_HANDLE_VALUE);
    ::CloseHandle(left);
    REQUIRE(is_hidden(tmp));
    qu::save_pin_master(kiv::Secret("三回目"));
    CHECK_EQ(loaded(), std::string("三回目"));
    CHECK(is_hidden(qu::PIN_FILE()));
    CHECK(!std::filesystem::exists(tmp));
    CHECK(qu::delete_pin_file());
    CHECK(!qu::pin_file_exists());
}

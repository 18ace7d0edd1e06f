#include "vault/merge/conflict_copies.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/test_env.h"
#include "vault/model/json_text.h"
#include "vault/vault_test_helpers.h"

namespace kiv::merge {
namespace {

namespace fs = std::filesystem;

struct CopyNameCase {
    const char* vault;
    const char* name;
    bool copy;
};

TEST(ConflictCopies, NameTable) {
    const CopyNameCase cases[] = {
        {"kiv_passwords.dat", "kiv_passwords-DESKTOP-1234.dat", true},
        {"kiv_passwords.dat", "kiv_passwords (Taro's conflicted copy 2027-01-02).dat", true},
        {"kiv_passwords.dat", "kiv_passwords (1).dat", true},
        {"kiv_passwords.dat", "kiv_passwords.sync-conflict-20270102-101500-ABCDEFG.dat", true},
        {"パスワード.dat", "パスワード (競合コピー).dat", true},
        {"kiv_passwords.dat", "kiv_passwords.dat", false},
        {"kiv_passwords.dat", "kiv_passwords.dat.tmp", false},
        {"kiv_passwords.dat", "kiv_passwords_old.json", false},
        {"kiv_passwords.dat", "kiv_passwords", false},
        {"kiv_passwords.dat", "kiv_passwords.DAT", false},
        {"kiv_passwords.dat", "my kiv_passwords (1).dat", false},
        {"kiv_passwords.dat", "passwords (1).dat", false},
        {"vault", "vault (1)", true},
        {"vault", "vault.tmp", false},
        {"vault", "vault", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_conflict_copy_name(test::u8path(c.vault), test::u8path(c.name)), c.copy)
            << c.vault << " / " << c.name;
    }
    // Only the file names count.
    EXPECT_TRUE(is_conflict_copy_name(test::u8path("フォルダ/kiv_passwords.dat"),
                                      test::u8path("kiv_passwords (1).dat")));
}

TEST(ConflictCopies, ListsOnlyReadableVaultsOfTheCurrentFormat) {
    test::TempDir dir;
    const Json payload = {{"entries", Json::array()}, {"categories", Json::array()}};
    const std::string vault = json_text::dump_compact(test::format2_vault(payload));
    const auto put = [&dir](const std::string& name, const std::string& bytes) {
        test::write_file(dir.path() / test::u8path(name), bytes);
    };
    put("kiv_passwords.dat", vault);
    put("kiv_passwords-DESKTOP-1234.dat", vault);
    put("kiv_passwords (1).dat", "\xEF\xBB\xBF" + vault);
    put("kiv_passwords (2).dat", vault.substr(0, vault.size() / 2));
    put("kiv_passwords (3).dat", R"({"entries": [], "categories": []})");
    put("kiv_passwords (4).dat", json_text::dump_compact(test::format1_vault(payload)));
    Json incomplete = test::format2_vault(payload);
    incomplete.erase("wrapped_dek_recovery");
    put("kiv_passwords (5).dat", json_text::dump_compact(incomplete));
    put("kiv_passwords (6).dat", vault + std::string(64 * 1024 * 1024, ' '));
    fs::create_directories(dir.path() / "kiv_passwords (7).dat");
    put("kiv_passwords (7).dat/kiv_passwords.dat", vault);
    put("kiv_passwords.dat.tmp", vault);
    fs::create_directories(dir.path() / ".kiv_backup");
    put(".kiv_backup/kiv_passwords (8).dat", vault);
    put("other (1).dat", vault);

    const std::vector<fs::path> expected = {dir.path() / "kiv_passwords (1).dat",
                                            dir.path() / "kiv_passwords-DESKTOP-1234.dat"};
    const auto paths_found = [&dir] {
        std::vector<fs::path> out;
        for (const ConflictCopy& copy : find_conflict_copies(dir.path() / "kiv_passwords.dat"))
            out.push_back(copy.path);
        return out;
    };
    EXPECT_EQ(paths_found(), expected);
    // Missing: the vault file itself needs not be there.
    fs::remove(dir.path() / "kiv_passwords.dat");
    EXPECT_EQ(paths_found(), expected);
    EXPECT_TRUE(find_conflict_copies(dir.path() / "missing" / "kiv_passwords.dat").empty());
}

std::vector<fs::path> paths_of(const std::vector<ConflictCopy>& copies) {
    std::vector<fs::path> out;
    for (const ConflictCopy& copy : copies)
        out.push_back(copy.path);
    return out;
}

TEST(ConflictCopies, TheFinderReadsAFileAgainOnlyWhenItsSizeOrTimeChanged) {
    test::TempDir dir;
    const Json payload = {{"entries", Json::array()}, {"categories", Json::array()}};
    const std::string vault = json_text::dump_compact(test::format2_vault(payload));
    const std::string not_a_vault(vault.size(), 'x');
    const fs::path vault_file = dir.path() / "kiv_passwords.dat";
    const fs::path one = dir.path() / "kiv_passwords (1).dat";
    const fs::path two = dir.path() / "kiv_passwords (2).dat";
    test::write_file(one, not_a_vault);
    test::write_file(two, vault);
    // Bytes put in without a trace in the stamp: what the finder answers shows whether it read.
    const auto rewrite_keeping_stamp = [](const fs::path& file, const std::string& bytes) {
        const fs::file_time_type modified = fs::last_write_time(file);
        test::write_file(file, bytes);
        fs::last_write_time(file, modified);
    };

    ConflictCopyFinder finder;
    ASSERT_EQ(paths_of(finder.find(vault_file)), std::vector<fs::path>{two});
    rewrite_keeping_stamp(one, vault);
    EXPECT_EQ(paths_of(finder.find(vault_file)), std::vector<fs::path>{two});
    EXPECT_EQ(paths_of(find_conflict_copies(vault_file)), (std::vector<fs::path>{one, two}));

    fs::last_write_time(one, fs::last_write_time(one) + std::chrono::seconds(2));
    EXPECT_EQ(paths_of(finder.find(vault_file)), (std::vector<fs::path>{one, two}));

    rewrite_keeping_stamp(two, vault + " ");  // still a vault, with other bytes
    const std::vector<ConflictCopy> grown = finder.find(vault_file);
    ASSERT_EQ(paths_of(grown), (std::vector<fs::path>{one, two}));
    EXPECT_EQ(grown[1].sha256, find_conflict_copies(vault_file)[1].sha256);
    EXPECT_NE(grown[1].sha256, grown[0].sha256);

    // A file that went is forgotten: put back with its old stamp, it is read anew.
    const fs::file_time_type one_modified = fs::last_write_time(one);
    fs::remove(one);
    EXPECT_EQ(paths_of(finder.find(vault_file)), std::vector<fs::path>{two});
    test::write_file(one, not_a_vault);
    fs::last_write_time(one, one_modified);
    EXPECT_EQ(paths_of(finder.find(vault_file)), std::vector<fs::path>{two});
}

struct DisplayNameCase {
    const char* name;
    const char* shown;
};

TEST(ConflictCopies, DisplayNameTable) {
    const std::string fifty_nine(59, 'a');
    const std::string sixty_kana = [] {
        std::string s;
        for (int i = 0; i < 60; ++i)
            s += "か";
        return s;
    }();
    const std::string long_copy = "kiv_passwords (" + std::string(70, 'c') + " conflicted).dat";
    const std::string long_shown = "kiv_passwords (" + std::string(15, 'c') + "\u2026" +
                                   std::string(13, 'c') + " conflicted).dat";
    const std::string soft = "\u00AD", zw = "\u200B\u200C\u200D\u2060", bom = "\uFEFF";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"kiv_passwords (1).dat", "kiv_passwords (1).dat"},
        {"パスワード\u3000(競合コピー 🔐).dat", "パスワード\u3000(競合コピー 🔐).dat"},
        {"kiv_passwords\n(1)\r.dat", "kiv_passwords(1).dat"},
        {"kiv\t\x01\x1f\x7f_passwords.dat", "kiv_passwords.dat"},
        {"kiv\u0085\u009b_passwords.dat", "kiv_passwords.dat"},
        {"kiv\u2028passwords\u2029.dat", "kivpasswords.dat"},
        {"kiv_passwords \u202Etad.exe", "kiv_passwords tad.exe"},
        {"\u202A\u202B\u202C\u202Dkiv\u2066\u2067\u2068\u2069.dat", "kiv.dat"},
        {"\u200E\u200F\u061Ckiv" + soft + zw + bom + ".dat", "kiv.dat"},
        {"kiv\U000E0041\U000E007F.dat", "kiv.dat"},
        {"kiv\xff.dat", "kiv\uFFFD.dat"},
        {"folder/kiv_passwords (1).dat", "kiv_passwords (1).dat"},
        {fifty_nine + ".", fifty_nine + "."},
        {fifty_nine + ".d", std::string(30, 'a') + "\u2026" + std::string(27, 'a') + ".d"},
        {sixty_kana, sixty_kana},
        {sixty_kana + "\n\u202E", sixty_kana},
        {long_copy, long_shown},
    };
    for (const auto& [name, shown] : cases) {
        EXPECT_EQ(display_name(test::u8path(name)), shown) << name;
    }
}

}  // namespace
}  // namespace kiv::merge

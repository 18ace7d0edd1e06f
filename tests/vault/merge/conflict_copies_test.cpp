#include "vault/merge/conflict_copies.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/test_env.h"
#include "vault/json_text.h"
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

}  // namespace
}  // namespace kiv::merge

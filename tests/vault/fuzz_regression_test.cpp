// Inputs the fuzz targets (fuzz/) found faults with, kept as plain cases.

#include <gtest/gtest.h>

#include <string>

#include "app/data_file.h"
#include "vault/crypto/fernet.h"
#include "vault/model/json_text.h"
#include "vault/model/vault_file.h"
#include "vault/store/password_store.h"
#include "vault/store/store_test_peer.h"
#include "vault/transfer/export_import.h"
#include "vault/vault_test_helpers.h"

namespace kiv {
namespace {

// A number too large for a double escaped the reader as the JSON library's own out_of_range
// error instead of ParseError, so callers catching ParseError (the import's message box)
// missed it.
TEST(FuzzRegression, ANumberBeyondTheDoubleRangeIsAParseError) {
    for (const std::string text :
         {"1e99999999", "[1e400]", "{\"a\": -1e400}",
          "2222222222222222222233333333333333333333333333E3333333333333333333333333333333"}) {
        EXPECT_THROW(json_text::parse(text), json_text::ParseError) << text;
    }
}

// Entries keep their numbers as written, so a huge one is no error on import any more: it comes in
// as it stands.
TEST(FuzzRegression, AnImportFileWithAHugeNumberKeepsItAsWritten) {
    test::TempDir dir;
    test::write_file(dir / "import.json", "[{\"site\": \"a\", \"n\": 1e99999999}]");
    const Json imported = export_import::parse_import_file(dir / "import.json", std::nullopt);
    EXPECT_EQ(compact_json(entry_list_from_json(imported)),
              "[{\"site\": \"a\", \"n\": 1e99999999}]");
    EXPECT_FALSE(is_encrypted_export_file(dir / "import.json"));
}

TEST(FuzzRegression, AVaultPayloadWithAHugeNumberRefusesTheLogin) {
    test::VaultPath path;
    Json vault = test::format2_vault(Json::array());
    vault["entries"] = Fernet(test::VaultKeys::get().dek.view()).encrypt("[1e400]");
    path.write(vault);
    PasswordStore store;
    EXPECT_FALSE(store.login(test::VaultKeys::get().master));
    EXPECT_FALSE(store.is_unlocked());
}

// A category list holding a non-object was refused only after the store had taken the entries
// and categories in, so a refused payload left them behind.
TEST(FuzzRegression, ARefusedCategoryListLeavesTheStoreAsItWas) {
    PasswordStore store;
    EXPECT_THROW(
        test::StorePeer::load_payload(
            store,
            json_text::parse(
                R"({"entries": [{"site": "a"}], "categories": [{"key": "web"}, "#3300db8"]})")),
        vault::VaultFileError);
    EXPECT_TRUE(store.entries().empty());
    EXPECT_TRUE(store.categories().empty());
}

}  // namespace
}  // namespace kiv

// The vault format against an independent implementation: python3-cryptography's Fernet and
// PBKDF2HMAC, driven by tests/tools/vault_peer.py.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/test_env.h"
#include "vault/model/json_text.h"
#include "vault/store/password_store.h"
#include "vault/store/store_test_peer.h"
#include "vault/vault_test_helpers.h"

namespace kiv {
namespace {

class StoreInteropTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::string(KIV_PYTHON).empty()) GTEST_SKIP() << "no Python interpreter";
    }

    // Runs the peer with a request object; true when it exits with status 0.
    bool run_peer(const std::string& command, Json request, bool with_result = false) {
        request["vault"] = vault.path().string();
        test::write_file(scratch / "request.json", json_text::dump_compact(request));
        std::string line = std::string(KIV_PYTHON) + " " + KIV_TEST_TOOLS_DIR + "/vault_peer.py " +
                           command + " " + (scratch / "request.json").string();
        if (with_result) line += " " + (scratch / "result.json").string();
        return std::system(line.c_str()) == 0;
    }
    Json result() { return json_text::parse(test::read_file(scratch / "result.json")); }

    test::TempDir scratch;
    test::VaultPath vault;
    PasswordStore store;
};

const char* const kMaster = "マスターパスワード 🔐 long enough";

Json payload() {
    return json_text::parse(R"({"entries": [
        {"category": "web", "site": "例え.jp", "user": "太郎", "password": "p\"w\\d\n",
         "note": "", "updated": "2024-05-01 09:30", "unknown_member": [1, {"a": null}]},
        {"category": "card", "card_brand": "VISA", "card_number": "4111111111111111",
         "site": "VISA ••••1111", "user": "", "password": ""}],
      "categories": [
        {"key": "web", "label": "Webサービス", "icon": "🌐", "color": "#2196f3"},
        {"key": "card", "label": "クレジットカード", "icon": "💳", "color": "#e91e63"},
        {"key": "other", "label": "未分類", "icon": "📂", "color": "#607d8b"}]})");
}

TEST_F(StoreInteropTest, ThePeerOpensAVaultThisProgramWrote) {
    const auto code = store.setup(kMaster, true);
    ASSERT_TRUE(code.has_value());
    test::StorePeer::load_payload(store, payload());
    store.save();

    Json request{{"master", kMaster}, {"code", std::string(code->view())}};
    ASSERT_TRUE(run_peer("read", request, true));
    const Json r = result();
    EXPECT_EQ(r["members"],
              Json::parse(R"(["format", "salt", "master_hash", "recovery_salt", "recovery_hash",
                              "wrapped_dek_master", "wrapped_dek_recovery", "entries"])"));
    EXPECT_EQ(r["one_line"], true);
    EXPECT_EQ(r["master_hash_is_verifier"], true);
    EXPECT_EQ(r["recovery_hash_is_verifier"], true);
    EXPECT_EQ(r["recovery_dek_matches"], true);
    EXPECT_EQ(r["dek_length"], 44);
    // The contents, and after them the version the save wrote.
    Json read = r["payload"];
    EXPECT_TRUE(read["version"].is_object());
    read.erase("version");
    EXPECT_EQ(read, payload());
}

TEST_F(StoreInteropTest, ThisProgramOpensALegacyVaultThePeerWrote) {
    ASSERT_TRUE(run_peer("write1", Json{{"master", kMaster}, {"payload", payload()["entries"]}}));
    ASSERT_TRUE(store.is_file_readable());
    EXPECT_EQ(store.file_format(), 1);
    ASSERT_TRUE(store.login(kMaster));
    EXPECT_EQ(to_json(store.entries()), payload()["entries"]);
    ASSERT_TRUE(store.pending_recovery_code.has_value());
    const std::string code(store.pending_recovery_code->view());

    // The upgraded file opens in the peer with both secrets.
    ASSERT_TRUE(run_peer("read", Json{{"master", kMaster}, {"code", code}}, true));
    const Json r = result();
    EXPECT_EQ(r["master_hash_is_verifier"], true);
    EXPECT_EQ(r["recovery_dek_matches"], true);
    EXPECT_EQ(r["payload"]["entries"], payload()["entries"]);
}

TEST_F(StoreInteropTest, ThisProgramOpensAFormat2VaultThePeerWrote) {
    const std::string code = "QRSTU-VWXYZ-23456-789AB";
    ASSERT_TRUE(
        run_peer("write2", Json{{"master", kMaster}, {"code", code}, {"payload", payload()}}));
    ASSERT_TRUE(store.is_file_readable());
    ASSERT_TRUE(store.login(kMaster));
    EXPECT_FALSE(store.pending_recovery_code.has_value());
    EXPECT_EQ(to_json(store.entries()), payload()["entries"]);
    EXPECT_EQ(store.categories(), payload()["categories"]);
    store.lock();
    ASSERT_TRUE(store.unlock_with_recovery_code("qrstu vwxyz 23456 789ab"));
    EXPECT_EQ(to_json(store.entries()), payload()["entries"]);
}

}  // namespace
}  // namespace kiv

// The PIN file's handling of its key store, with stores that work, refuse or cannot be reached.
#include <gtest/gtest.h>

#include "quick_unlock/fake_key_store.h"
#include "quick_unlock/pin_file.h"
#include "support/test_env.h"

namespace kiv::quick_unlock {
namespace {

using test::FakeKeyStore;

class PinFileFakeStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::error_code ec;
        std::filesystem::remove(PIN_FILE(), ec);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove(PIN_FILE(), ec);
        set_pin_key_store(nullptr);
    }
};

TEST_F(PinFileFakeStoreTest, AWorkingStoreRoundTripsAndDeleteDropsTheKey) {
    auto store = std::make_shared<FakeKeyStore>();
    set_pin_key_store(store);
    save_pin_master(Secret("パスワード🔑"));
    EXPECT_TRUE(store->has_key());
    EXPECT_EQ(load_pin_master()->view(), "パスワード🔑");
    delete_pin_file();
    EXPECT_FALSE(pin_file_exists());
    EXPECT_FALSE(store->has_key());
}

TEST_F(PinFileFakeStoreTest, DeleteSaysWhetherAPinFileIsLeft) {
    auto store = std::make_shared<FakeKeyStore>();
    set_pin_key_store(store);
    save_pin_master(Secret("x"));
    EXPECT_TRUE(delete_pin_file());
    EXPECT_TRUE(delete_pin_file());  // already gone: nothing is left either

    // A folder with something in it where the file belongs (root cannot remove it either).
    save_pin_master(Secret("x"));
    std::filesystem::remove(PIN_FILE());
    std::filesystem::create_directories(PIN_FILE() / "in-the-way");
    EXPECT_FALSE(delete_pin_file());
    EXPECT_TRUE(pin_file_exists());
    EXPECT_FALSE(store->has_key());  // what is left can no longer be read
    std::filesystem::remove_all(PIN_FILE());
}

TEST_F(PinFileFakeStoreTest, AStoreThatRefusesTheKeyFailsTheSaveAndWritesNoFile) {
    set_pin_key_store(std::make_shared<FakeKeyStore>(FakeKeyStore::Mode::refuses_writes));
    EXPECT_THROW(save_pin_master(Secret("x")), PinFileError);
    EXPECT_FALSE(pin_file_exists());
}

TEST_F(PinFileFakeStoreTest, AnUnreachableStoreLoadsNothingAndDeleteStillRemovesTheFile) {
    auto store = std::make_shared<FakeKeyStore>();
    set_pin_key_store(store);
    save_pin_master(Secret("x"));
    set_pin_key_store(std::make_shared<FakeKeyStore>(FakeKeyStore::Mode::unreachable));
    EXPECT_FALSE(load_pin_master().has_value());
    EXPECT_THROW(save_pin_master(Secret("y")), PinFileError);
    EXPECT_NO_THROW(delete_pin_file());
    EXPECT_FALSE(pin_file_exists());
}

}  // namespace
}  // namespace kiv::quick_unlock

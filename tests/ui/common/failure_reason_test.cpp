// The reason shown for a failed write: the system's description, except for a file another
// program holds open, which says so in words of its own (not "permission denied").

#include "ui/common/failure_reason.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "app/data_file.h"
#include "ui/common/store_error_text.h"
#include "ui/main/main_window_test_helpers.h"
#include "vault/files/atomic_file.h"
#include "vault/merge/other_vault.h"

namespace kiv::ui {
namespace {

namespace fs = std::filesystem;

const std::system_error BUSY(EBUSY, std::generic_category(), "cannot replace C:\\v\\vault.dat");

TEST(FailureReason, ABusyFileHasItsOwnMessageOtherFailuresTheSystems) {
    const std::system_error denied(EACCES, std::generic_category(), "cannot replace /v/vault.dat");
    const fs::filesystem_error busy_folder(
        "cannot copy", fs::path("/v/vault.dat"),
        std::make_error_code(std::errc::device_or_resource_busy));
    const std::runtime_error empty("  ");
    const merge::OtherVaultNotMerged other_vault("another data key");
    const merge::VaultFileBusy unsettled("the vault file kept changing");
    const merge::BackupsUnavailable no_backups("the backup folder cannot be written");
    struct Case {
        const char* name;
        const std::exception& error;
        QString reason;
    };
    const Case cases[] = {
        {"busy", BUSY, FILE_BUSY_TEXT + "\n" + QString::fromUtf8(BUSY.what())},
        {"busy, as a filesystem_error", busy_folder,
         FILE_BUSY_TEXT + "\n" + QString::fromUtf8(busy_folder.what())},
        {"permission denied", denied, QString::fromUtf8(denied.what())},
        {"vault file set up anew elsewhere", other_vault, OTHER_VAULT_TEXT},
        {"vault file still being written", unsettled, VAULT_FILE_UNSETTLED_TEXT},
        {"backup folder not writable", no_backups, BACKUPS_UNAVAILABLE_TEXT},
        {"no text at all", empty, QStringLiteral("不明なエラー")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failure_reason(c.error), c.reason);
    }
    EXPECT_EQ(store_error_text(BUSY), QStringLiteral("データファイルを保存できませんでした。\n") +
                                          FILE_BUSY_TEXT + "\n" + QString::fromUtf8(BUSY.what()));
}

// As the Windows file layer reports a vault another program kept open throughout the replace.
class BusyReplace {
public:
    BusyReplace() {
        files::set_write_fault_injector([](files::WriteStep step, const fs::path&) {
            return step == files::WriteStep::rename ? EBUSY : 0;
        });
    }
    ~BusyReplace() { files::set_write_fault_injector({}); }
    BusyReplace(const BusyReplace&) = delete;
    BusyReplace& operator=(const BusyReplace&) = delete;
};

class BusyVaultTest : public test::MainWindowFixture {};

TEST_F(BusyVaultTest, ASaveThatMeetsABusyFileSaysSoAndKeepsTheVault) {
    test::load_lists(store(), Json::array({test::standard_entry("web", "a", "u"),
                                           test::standard_entry("web", "b", "u")}));
    store().save();
    const std::string before = test::read_file(app::DATA_FILE);
    auto& w = open_window();
    test::select_row(w, 0);
    dialogs->yes_no_answers.push_back(true);
    {
        BusyReplace busy;
        test::MainWindowPeer::delete_entry(w);
    }
    const auto errors = dialogs->of_kind(test::DialogCall::Kind::error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].text.startsWith(QStringLiteral("削除を保存できませんでした:\n") +
                                          FILE_BUSY_TEXT + "\n"))
        << errors[0].text.toStdString();
    EXPECT_EQ(test::read_file(app::DATA_FILE), before);
}

}  // namespace
}  // namespace kiv::ui

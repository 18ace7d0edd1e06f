// The reason shown for a failed write: the common ones (no permission, a full disk, a read-only
// medium, a missing file, a file another program holds open, a name too long) in words of their
// own with the path, the system's description for the rest.

#include "ui/common/failure_reason.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "app/data_file.h"
#include "ui/common/qt_text.h"
#include "ui/common/store_error_text.h"
#include "ui/main/main_window_test_helpers.h"
#include "vault/files/atomic_file.h"
#include "vault/files/file_error.h"
#include "vault/merge/other_vault.h"

namespace kiv::ui {
namespace {

namespace fs = std::filesystem;

const QString VAULT_PATH = qpath(fs::path("/v/vault.dat"));
const files::FileError BUSY(EBUSY, "/v/vault.dat", "cannot replace /v/vault.dat");

TEST(FailureReason, ABusyFileAndTheStoresOwnFailuresHaveMessagesOfTheirOwn) {
    const fs::filesystem_error busy_folder(
        "cannot copy", fs::path("/v/vault.dat"),
        std::make_error_code(std::errc::device_or_resource_busy));
    const std::system_error busy_unnamed(EBUSY, std::generic_category(), "cannot replace");
    const std::runtime_error empty("  ");
    const merge::OtherVaultNotMerged other_vault("another data key");
    const merge::MasterChangedNotMerged master_changed("a data key changed elsewhere");
    const merge::VaultFileBusy unsettled("the vault file kept changing");
    const merge::BackupsUnavailable no_backups("the backup folder cannot be written");
    struct Case {
        const char* name;
        const std::exception& error;
        QString reason;
    };
    const Case cases[] = {
        {"busy", BUSY, FILE_BUSY_TEXT + "\n（" + VAULT_PATH + "）"},
        {"busy, as a filesystem_error", busy_folder, FILE_BUSY_TEXT + "\n（" + VAULT_PATH + "）"},
        {"busy, no path known", busy_unnamed, FILE_BUSY_TEXT},
        {"vault file set up anew elsewhere", other_vault, OTHER_VAULT_TEXT},
        {"master password changed elsewhere", master_changed, MASTER_CHANGED_TEXT},
        {"vault file still being written", unsettled, VAULT_FILE_UNSETTLED_TEXT},
        {"backup folder not writable", no_backups, BACKUPS_UNAVAILABLE_TEXT},
        {"no text at all", empty, QStringLiteral("不明なエラー")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failure_reason(c.error), c.reason);
    }
    EXPECT_EQ(store_error_text(BUSY), QStringLiteral("データファイルを保存できませんでした。\n") +
                                          FILE_BUSY_TEXT + "\n（" + VAULT_PATH + "）");
}

// The codes a file fails with most, as the file layer reports them (errno values) and as
// std::filesystem does (the system's own codes: Win32 error codes on Windows).
TEST(FailureReason, CommonFailuresAreToldInJapaneseWithThePath) {
    const QString no_permission = QStringLiteral("アクセスする権限がありません");
    const QString disk_full = QStringLiteral("ディスクの空き容量が足りません");
    const QString read_only =
        QStringLiteral("読み取り専用の場所です（書き込みが禁止されています）");
    const QString not_found = QStringLiteral("ファイルまたはフォルダーが見つかりません");
    const QString too_long = QStringLiteral("ファイル名またはパスが長すぎます");
    struct Case {
        std::error_code code;
        QString reason;
    };
    const Case cases[] = {
        {{EACCES, std::generic_category()}, no_permission},
        {{EPERM, std::generic_category()}, no_permission},
        {{ENOSPC, std::generic_category()}, disk_full},
        {{EROFS, std::generic_category()}, read_only},
        {{ENOENT, std::generic_category()}, not_found},
        {{ENAMETOOLONG, std::generic_category()}, too_long},
#ifdef _WIN32
        {{5, std::system_category()}, no_permission},    // ERROR_ACCESS_DENIED
        {{112, std::system_category()}, disk_full},      // ERROR_DISK_FULL
        {{39, std::system_category()}, disk_full},       // ERROR_HANDLE_DISK_FULL
        {{19, std::system_category()}, read_only},       // ERROR_WRITE_PROTECT
        {{2, std::system_category()}, not_found},        // ERROR_FILE_NOT_FOUND
        {{3, std::system_category()}, not_found},        // ERROR_PATH_NOT_FOUND
        {{206, std::system_category()}, too_long},       // ERROR_FILENAME_EXCED_RANGE
        {{32, std::system_category()}, FILE_BUSY_TEXT},  // ERROR_SHARING_VIOLATION
        {{33, std::system_category()}, FILE_BUSY_TEXT},  // ERROR_LOCK_VIOLATION
#else
        {{EACCES, std::system_category()}, no_permission},
        {{ENOSPC, std::system_category()}, disk_full},
        {{EROFS, std::system_category()}, read_only},
        {{ENOENT, std::system_category()}, not_found},
        {{ENAMETOOLONG, std::system_category()}, too_long},
        {{EBUSY, std::system_category()}, FILE_BUSY_TEXT},
#endif
    };
    const fs::path file = fs::path("/v") / "kiv_passwords.dat.tmp";
    const QString shown = qpath(file);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code.category().name() + std::string(" ") + std::to_string(c.code.value()));
        const QString system_text = QString::fromStdString(c.code.message());
        const QString separator = c.reason == FILE_BUSY_TEXT ? "\n" : "";
        const QString expected = c.reason + separator + "（" + shown + "）";
        const fs::filesystem_error from_filesystem("cannot create", file, c.code);
        EXPECT_EQ(failure_reason(from_filesystem), expected);
        EXPECT_FALSE(failure_reason(from_filesystem).contains(system_text));
        if (c.code.category() == std::generic_category()) {
            const files::FileError from_files(c.code.value(), file, "cannot create /v/x.tmp");
            EXPECT_EQ(failure_reason(from_files), expected);
            const std::system_error unnamed(c.code, "cannot create");
            EXPECT_EQ(failure_reason(unnamed), c.reason);
        }
    }
}

TEST(FailureReason, RareFailuresKeepTheSystemsDescription) {
    const files::FileError io(EIO, "/v/vault.dat", "cannot write /v/vault.dat");
    EXPECT_EQ(failure_reason(io), QString::fromUtf8(io.what()));
    const fs::filesystem_error loop("cannot open", fs::path("/v/vault.dat"),
                                    std::make_error_code(std::errc::too_many_symbolic_link_levels));
    EXPECT_EQ(failure_reason(loop), QString::fromUtf8(loop.what()));
}

// A write of the vault file that fails at `step` with `err`: a vault another program kept open
// throughout the replace (EBUSY at the rename, as the Windows file layer reports it), a disk that
// fills up while the file is written (ENOSPC at the write).
class WriteFault {
public:
    WriteFault(files::WriteStep failing, int err) {
        files::set_write_fault_injector([failing, err](files::WriteStep step, const fs::path&) {
            return step == failing ? err : 0;
        });
    }
    ~WriteFault() { files::set_write_fault_injector({}); }
    WriteFault(const WriteFault&) = delete;
    WriteFault& operator=(const WriteFault&) = delete;
};

class BusyVaultTest : public test::MainWindowFixture {
protected:
    // Deletes the first of two entries while the vault file's write fails at `step` with `err`:
    // the one error message shown. The vault file must stay as it was.
    QString delete_failing_with(files::WriteStep step, int err) {
        test::load_lists(store(), Json::array({test::standard_entry("web", "a", "u"),
                                               test::standard_entry("web", "b", "u")}));
        store().save();
        const std::string before = test::read_file(app::DATA_FILE);
        auto& w = open_window();
        test::select_row(w, 0);
        dialogs->yes_no_answers.push_back(true);
        {
            WriteFault fault(step, err);
            test::MainWindowPeer::delete_entry(w);
        }
        EXPECT_EQ(test::read_file(app::DATA_FILE), before);
        const auto errors = dialogs->of_kind(test::DialogCall::Kind::error);
        EXPECT_EQ(errors.size(), 1u);
        return errors.empty() ? QString() : errors[0].text;
    }
};

TEST_F(BusyVaultTest, ASaveThatMeetsABusyFileSaysSoAndKeepsTheVault) {
    const QString error = delete_failing_with(files::WriteStep::rename, EBUSY);
    EXPECT_TRUE(
        error.startsWith(QStringLiteral("削除を保存できませんでした:\n") + FILE_BUSY_TEXT + "\n"))
        << error.toStdString();
}

TEST_F(BusyVaultTest, ASaveOnAFullDiskSaysSoWithTheFileAndKeepsTheVault) {
    const QString error = delete_failing_with(files::WriteStep::write, ENOSPC);
    fs::path tmp = app::DATA_FILE;
    tmp += ".tmp";
    EXPECT_EQ(error, QStringLiteral("削除を保存できませんでした:\n") +
                         QStringLiteral("ディスクの空き容量が足りません（") + qpath(tmp) +
                         QStringLiteral("）"));
    EXPECT_FALSE(error.contains(
        QString::fromStdString(std::make_error_code(std::errc::no_space_on_device).message())));
}

}  // namespace
}  // namespace kiv::ui

// The settings file under write faults: a full disk, a read-only file system, a refused rename
// and failing writes or flushes keep the previous settings (it is replaced atomically) and
// report the system's reason; a vanished settings folder is made again.

#include <gtest/gtest.h>

#include <string>
#include <system_error>

#include "app/config.h"
#include "app/paths.h"
#include "support/fault_folder.h"

namespace kiv::app {
namespace {

namespace fs = std::filesystem;
using test::ActiveFault;
using test::Fault;
using test::FaultFolder;

// The settings folder on its own small file system: mounted over its parent (APPDATA).
class SettingsOnTmpfs {
public:
    SettingsOnTmpfs()
        : folder_(paths().CONFIG_DIR.parent_path(), test::u8text(paths().CONFIG_DIR.filename())) {}
    FaultFolder& folder() { return folder_; }

private:
    FaultFolder folder_;
};

class SettingsFault : public ::testing::TestWithParam<Fault> {};

TEST_P(SettingsFault, ThePreviousSettingsStayAndTheReasonIsReported) {
    SettingsOnTmpfs settings;
    if (!settings.folder().can(GetParam())) GTEST_SKIP() << settings.folder().why_not();
    save_data_file_path("/vault/kiv_passwords.dat");
    save_auto_lock_minutes(5);
    const std::string good = test::read_file(paths().CONFIG_FILE);
    {
        ActiveFault fault(GetParam(), settings.folder());
        try {
            save_clipboard_clear_seconds(30);
            ADD_FAILURE() << "the write reported success";
        } catch (const std::system_error& e) {
            EXPECT_EQ(e.code(), std::make_error_code(test::reason_of(GetParam()))) << e.what();
            EXPECT_NE(std::string(e.what()).find(e.code().message()), std::string::npos);
        }
        EXPECT_EQ(test::read_file(paths().CONFIG_FILE), good);
        EXPECT_EQ(load_saved_data_file_path(), fs::path("/vault/kiv_passwords.dat"));
    }
    save_clipboard_clear_seconds(30);
    EXPECT_EQ(load_clipboard_clear_seconds(), 30);
    EXPECT_EQ(load_auto_lock_minutes(), 5);
    EXPECT_EQ(load_saved_data_file_path(), fs::path("/vault/kiv_passwords.dat"));
}

INSTANTIATE_TEST_SUITE_P(Faults, SettingsFault,
                         ::testing::Values(Fault::full_disk, Fault::read_only,
                                           Fault::rename_refused, Fault::write_error,
                                           Fault::flush_error),
                         test::fault_name);

TEST(SettingsFault, AVanishedSettingsFolderIsMadeAgain) {
    SettingsOnTmpfs settings;
    if (!settings.folder().can(Fault::vanished_folder)) {
        GTEST_SKIP() << settings.folder().why_not();
    }
    save_auto_lock_minutes(5);
    ActiveFault fault(Fault::vanished_folder, settings.folder());
    save_data_file_path("/vault/kiv_passwords.dat");
    EXPECT_EQ(test::read_file(paths().CONFIG_FILE),
              "{\"data_file\": \"/vault/kiv_passwords.dat\"}");
    fs::remove_all(paths().CONFIG_DIR);  // make room for the folder coming back
}

}  // namespace
}  // namespace kiv::app

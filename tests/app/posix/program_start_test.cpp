// The program's start in a process of its own (tests/tools/program_under_test.cpp: the program
// with its message boxes written to stderr and its windows closed as soon as they show), in a
// home, settings and runtime folder of the test's own.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/paths.h"
#include "app/posix/process_helpers.h"
#include "app/single_instance.h"
#include "support/test_env.h"

namespace kiv::app {
namespace {

namespace fs = std::filesystem;
using test_support::LockHolder;
using test_support::ProgramRun;

// A message box as the program under test reports it.
std::string box_line(const std::string& kind, const std::string& title, std::string text) {
    for (std::size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += 2)
        text.replace(at, 1, "\\n");
    return kind + "\t" + title + "\t" + text + "\n";
}

class ProgramStartTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const fs::path& folder : {home(), appdata(), runtime()}) {
            fs::create_directories(folder);
            fs::permissions(folder, fs::perms::owner_all);
        }
    }
    fs::path home() const { return dir / "home"; }
    fs::path appdata() const { return dir / "appdata"; }
    fs::path runtime() const { return dir / "run"; }
    fs::path config_file() const { return appdata() / "KIVPasswordManager" / "config.json"; }
    fs::path lock_file() const { return runtime() / SINGLE_INSTANCE_LOCK_NAME; }

    ProgramRun start() const {
        return test_support::run_program(
            KIV_PROGRAM_UNDER_TEST,
            {"HOME=" + home().string(), "APPDATA=" + appdata().string(),
             "XDG_RUNTIME_DIR=" + runtime().string(), "QT_QPA_PLATFORM=offscreen", "LANG=C.UTF-8",
             "PATH=/usr/bin:/bin"});
    }

    // Every file and folder under the test's folder with its bytes and modification time.
    std::map<std::string, std::string> snapshot() const {
        std::map<std::string, std::string> out;
        for (const auto& item : fs::recursive_directory_iterator(dir.path())) {
            struct stat st {};
            EXPECT_EQ(::lstat(item.path().c_str(), &st), 0);
            std::string state = std::to_string(st.st_mtim.tv_sec) + "." +
                                std::to_string(st.st_mtim.tv_nsec) + " " +
                                std::to_string(st.st_mode);
            if (item.is_regular_file()) state += " " + test::read_file(item.path());
            out[fs::relative(item.path(), dir.path()).string()] = state;
        }
        return out;
    }

    test::TempDir dir;
};

// A second start while the first instance runs: the warning, status 0, and no file touched.
TEST_F(ProgramStartTest, ASecondStartWarnsAndEndsWithStatusZeroTouchingNothing) {
    fs::create_directories(config_file().parent_path());
    const fs::path vault = home() / "Documents" / "kiv_passwords.dat";
    test::write_file(config_file(), "{\"data_file\": \"" + vault.string() + "\"}");
    fs::create_directories(vault.parent_path());
    test::write_file(vault, "the first instance's vault");
    const LockHolder first(lock_file());
    ASSERT_TRUE(first.acquired());
    const auto before = snapshot();

    const ProgramRun run = start();
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_NE(run.err.find(box_line("warning", ALREADY_RUNNING_TITLE, ALREADY_RUNNING_MESSAGE)),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("window\t"), std::string::npos) << run.err;  // no window of its own
    EXPECT_EQ(snapshot(), before);
}

// The legacy vault is found but the settings file cannot take its path (a file stands where the
// settings folder belongs): the warning names the path and the reason, and the program goes on
// to the login window with that vault.
TEST_F(ProgramStartTest, ASettingsFileThatCannotBeWrittenIsReportedAndTheProgramGoesOn) {
    const fs::path legacy = home() / ".kiv_passwords.dat";
    test::write_file(legacy, "not a vault");
    test::write_file(appdata() / "KIVPasswordManager", "a file, not a folder");

    const ProgramRun run = start();
    EXPECT_EQ(run.exit_status, 0) << run.err;
    // The line goes on with the system's reason.
    std::string reported =
        box_line("warning", "エラー",
                 "設定ファイルに保存先を書き込めませんでした（今回はこの場所を使います）:\n" +
                     legacy.string() + "\n");
    reported.pop_back();
    const auto at = run.err.find(reported);
    ASSERT_NE(at, std::string::npos) << run.err;
    EXPECT_GT(run.err.find('\n', at), at + reported.size()) << run.err;
    EXPECT_NE(run.err.find("window\tkiv::ui::LoginWindow\n", at), std::string::npos) << run.err;
    EXPECT_EQ(test::read_file(legacy), "not a vault");
    EXPECT_EQ(test::read_file(appdata() / "KIVPasswordManager"), "a file, not a folder");
}

}  // namespace
}  // namespace kiv::app

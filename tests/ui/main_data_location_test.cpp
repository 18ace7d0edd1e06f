// "保存先を変更" of the main window, driven offscreen through the dialog seam: the save dialog,
// the same-path and overwrite cases, a new folder, the next save's backup beside the new file,
// moves between file systems (a tmpfs when root, else an injected rename failure), failures that
// leave everything as it was, and a settings file that refuses the new path.

#include <sys/stat.h>

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <cerrno>
#include <ctime>
#include <filesystem>

#include "app/config.h"
#include "app/data_file.h"
#include "app/paths.h"
#include "app/startup.h"
#include "support/fault_folder.h"
#include "ui/main/data_location_change.h"
#include "ui/main/file_move.h"
#include "ui/main_window_test_helpers.h"
#include "ui/style/qt_text.h"
#include "vault/atomic_file.h"
#include "vault/backups.h"

namespace kiv::test {
namespace {

using Kind = DialogCall::Kind;
namespace fs = std::filesystem;

const QString OVERWRITE_TEXT =
    QStringLiteral("指定した場所には既にファイルがあります。上書きしますか？");

struct FileTimes {
    timespec atime;
    timespec mtime;
};

FileTimes times_of(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return {st.st_atim, st.st_mtim};
}

void set_times(const fs::path& p, long atime_sec, long mtime_sec) {
    const timespec times[2] = {{atime_sec, 0}, {mtime_sec, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
}

// Every name in a folder (no recursion).
std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

class DataLocationTest : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        // A copy of the shared vault file (same keys) that the tests may move around.
        old_dir = dir / "old";
        fs::create_directories(old_dir);
        vault = old_dir / "vault.dat";
        fs::copy_file(shared_vault_path(), vault);
        set_times(vault, 1'000'000'000, 1'100'000'000);
        app::DATA_FILE = vault;
        app::save_data_file_path(vault);
        bytes = read_file(vault);
    }
    void TearDown() override {
        files::set_write_fault_injector(nullptr);
        MainWindowFixture::TearDown();
    }

    void choose(const fs::path& target) { dialogs->save_answers.push_back(ui::qpath(target)); }
    void click_change(ui::MainWindow& w) {
        QTest::mouseClick(w.change_location_button(), Qt::LeftButton);
    }
    // The state of a move that did not happen.
    void expect_unchanged() {
        EXPECT_EQ(app::DATA_FILE, vault);
        EXPECT_EQ(app::load_saved_data_file_path(), std::optional<fs::path>(vault));
        ASSERT_TRUE(fs::exists(vault));
        EXPECT_EQ(read_file(vault), bytes);
    }
    // The state after a move to `target`.
    void expect_moved(ui::MainWindow& w, const fs::path& target) {
        EXPECT_EQ(app::DATA_FILE, target);
        EXPECT_EQ(app::load_saved_data_file_path(), std::optional<fs::path>(target));
        EXPECT_FALSE(fs::exists(vault));
        ASSERT_TRUE(fs::exists(target));
        EXPECT_EQ(read_file(target), bytes);
        EXPECT_EQ(w.data_path_lbl()->accessibleName(), ui::qpath(target));
        const auto infos = dialogs->of_kind(Kind::info);
        ASSERT_EQ(infos.size(), 1u);
        EXPECT_EQ(infos[0].title, QStringLiteral("完了"));
        EXPECT_EQ(infos[0].text,
                  QStringLiteral("保存先を変更しました:\n%1").arg(ui::qpath(target)));
        EXPECT_TRUE(dialogs->of_kind(Kind::error).empty());
    }
    QString only_error() {
        const auto errors = dialogs->of_kind(Kind::error);
        EXPECT_EQ(errors.size(), 1u);
        if (errors.empty()) return {};
        EXPECT_EQ(errors[0].title, QStringLiteral("エラー"));
        return errors[0].text;
    }

    TempDir dir;
    fs::path old_dir;
    fs::path vault;
    std::string bytes;
};

TEST_F(DataLocationTest, AsksFromTheCurrentPlaceAndCancelChangesNothing) {
    auto& w = open_window(true);
    click_change(w);
    ASSERT_EQ(dialogs->calls.size(), 1u);
    const DialogCall& call = dialogs->calls[0];
    EXPECT_EQ(call.kind, Kind::save_file);
    EXPECT_EQ(call.title, QStringLiteral("新しい保存先を選択"));
    EXPECT_EQ(call.file_request.initial_dir, ui::qpath(old_dir));
    EXPECT_EQ(call.file_request.initial_file, QStringLiteral("vault.dat"));
    EXPECT_EQ(call.file_request.default_extension, QStringLiteral(".dat"));
    ASSERT_EQ(call.file_request.types.size(), 2u);
    EXPECT_EQ(call.file_request.types[0].label, QStringLiteral("パスワードデータ"));
    EXPECT_EQ(call.file_request.types[0].pattern, QStringLiteral("*.dat"));
    EXPECT_EQ(call.file_request.types[1].label, QStringLiteral("すべてのファイル"));
    EXPECT_EQ(call.file_request.types[1].pattern, QStringLiteral("*.*"));
    EXPECT_EQ(call.owner.data(), static_cast<QWidget*>(&w));
    expect_unchanged();
}

TEST_F(DataLocationTest, AVaultPathWithoutFolderStartsInTheHomeFolder) {
    auto& w = open_window(true);
    app::DATA_FILE = "vault.dat";
    click_change(w);
    ASSERT_EQ(dialogs->calls.size(), 1u);
    EXPECT_EQ(dialogs->calls[0].file_request.initial_dir, QDir::homePath());
}

TEST_F(DataLocationTest, TheVaultFileItselfEndsSilently) {
    fs::create_directory_symlink(old_dir, dir / "link");
    auto& w = open_window(true);
    for (const fs::path& same :
         {vault, old_dir / "." / "vault.dat", old_dir / ".." / "old" / "vault.dat",
          dir / "link" / "vault.dat"}) {
        SCOPED_TRACE(same);
        dialogs->calls.clear();
        choose(same);
        click_change(w);
        EXPECT_EQ(dialogs->calls.size(), 1u);  // the file dialog only
        expect_unchanged();
    }
}

TEST_F(DataLocationTest, MovesIntoANewFolderAndTheNextSaveBacksUpBesideIt) {
    auto& w = open_window(true);
    // A backup at the old place first.
    store().upsert_entry(std::nullopt, standard_entry("web", "before", "b"));
    bytes = read_file(vault);
    ASSERT_EQ(names_in(old_dir / ".kiv_backup").size(), 1u);

    const fs::path target = dir / "new" / "deeper" / "moved.dat";
    choose(target);
    click_change(w);
    expect_moved(w, target);
    EXPECT_EQ(dialogs->calls.size(), 2u);  // no overwrite question
    EXPECT_FALSE(fs::exists(target.parent_path() / ".kiv_backup"));
    EXPECT_TRUE(backups::list_backups().empty());  // the old ones are no longer listed

    // The next save goes to the new place and backs up there; the old folder keeps its backups.
    store().upsert_entry(std::nullopt, standard_entry("web", "after", "a"));
    EXPECT_NE(read_file(target), bytes);
    EXPECT_FALSE(fs::exists(vault));
    EXPECT_EQ(names_in(target.parent_path() / ".kiv_backup").size(), 1u);
    EXPECT_EQ(backups::list_backups().size(), 1u);
    EXPECT_EQ(names_in(old_dir / ".kiv_backup").size(), 1u);

    // The next start opens the new place without asking.
    app::DATA_FILE = "elsewhere.dat";
    bool asked = false;
    app::ensure_data_file_configured([&](const fs::path& p) {
        asked = true;
        return p;
    });
    EXPECT_FALSE(asked);
    EXPECT_EQ(app::DATA_FILE, target);
}

TEST_F(DataLocationTest, AnExistingFileIsReplacedOnlyAfterYes) {
    const fs::path target = dir / "other.dat";
    write_file(target, "someone else's file");
    auto& w = open_window(true);

    dialogs->yes_no_answers.push_back(false);
    choose(target);
    click_change(w);
    ASSERT_EQ(dialogs->calls.size(), 2u);
    EXPECT_EQ(dialogs->calls[1].kind, Kind::yes_no);
    EXPECT_EQ(dialogs->calls[1].title, QStringLiteral("上書き確認"));
    EXPECT_EQ(dialogs->calls[1].text, OVERWRITE_TEXT);
    expect_unchanged();
    EXPECT_EQ(read_file(target), "someone else's file");

    dialogs->calls.clear();
    dialogs->yes_no_answers.push_back(true);
    choose(target);
    click_change(w);
    expect_moved(w, target);
}

TEST_F(DataLocationTest, AFailedMoveLeavesTheOldPlaceInEffect) {
    write_file(dir / "plain-file", "x");
    fs::create_directory(dir / "a-folder");
    struct Case {
        const char* name;
        fs::path target;
        ui::RenameFunction rename;
        const char* reason;  // part of the system's description
    };
    const Case cases[] = {
        {"folder cannot be made", dir / "plain-file" / "sub" / "v.dat", ui::system_rename,
         "Not a directory"},
        {"rename refused", dir / "new.dat", [](const fs::path&, const fs::path&) { return EACCES; },
         "Permission denied"},
        {"target is a folder", dir / "a-folder", ui::system_rename, "Is a directory"},
    };
    auto& w = open_window(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs->calls.clear();
        dialogs->yes_no_answers = {true};
        choose(c.target);
        ui::DataLocationChange(w, c.rename).run();
        const QString text = only_error();
        EXPECT_TRUE(text.startsWith(QStringLiteral("保存先の変更に失敗しました:\n")))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.reason))) << text.toStdString();
        EXPECT_TRUE(dialogs->of_kind(Kind::info).empty());
        expect_unchanged();
        EXPECT_EQ(w.data_path_lbl()->accessibleName(), ui::qpath(vault));
    }
}

// Between file systems the rename fails with EXDEV: the file is copied with its times, then
// removed from the old place.
TEST_F(DataLocationTest, AcrossFileSystemsTheFileIsCopiedWithItsTimes) {
    auto& w = open_window(true);
    // Reading the file for the copy must not move its access time under the test's feet: with
    // relatime an access time after the modification time and less than a day old stays.
    const long now = static_cast<long>(::time(nullptr));
    set_times(vault, now + 3600, now - 3600);
    const FileTimes before = times_of(vault);
    const fs::path target = dir / "across" / "vault.dat";
    int renames = 0;
    choose(target);
    ui::DataLocationChange(w, [&](const fs::path&, const fs::path&) {
        ++renames;
        return EXDEV;
    }).run();
    EXPECT_EQ(renames, 1);
    expect_moved(w, target);
    const FileTimes after = times_of(target);
    EXPECT_EQ(after.mtime.tv_sec, before.mtime.tv_sec);
    EXPECT_EQ(after.atime.tv_sec, before.atime.tv_sec);
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(names_in(target.parent_path()), std::vector<std::string>{"vault.dat"});
}

TEST_F(DataLocationTest, OntoATmpfsMount) {
    FaultFolder mount;
    if (!mount.ok()) GTEST_SKIP() << mount.why_not();
    auto& w = open_window(true);
    const FileTimes before = times_of(vault);
    const fs::path target = mount.box() / "sub" / "vault.dat";
    choose(target);
    click_change(w);
    expect_moved(w, target);
    EXPECT_EQ(times_of(target).mtime.tv_sec, before.mtime.tv_sec);
    EXPECT_EQ(names_in(target.parent_path()), std::vector<std::string>{"vault.dat"});
    // Saves now go there.
    store().upsert_entry(std::nullopt, standard_entry("web", "on tmpfs", "t"));
    EXPECT_NE(read_file(target), bytes);
    EXPECT_TRUE(fs::exists(mount.box() / "sub" / ".kiv_backup"));
}

TEST_F(DataLocationTest, AFullFileSystemFailsTheCopyAndLeavesNoHalfFile) {
    FaultFolder mount(16);
    if (!mount.ok()) GTEST_SKIP() << mount.why_not();
    // Make the vault file larger than what is left on the small file system.
    write_file(vault, std::string(64 * 1024, 'v'));
    bytes = read_file(vault);
    auto& w = open_window(true);
    const fs::path target = mount.box() / "vault.dat";
    write_file(target, "kept until the copy is whole");
    dialogs->yes_no_answers.push_back(true);
    choose(target);
    click_change(w);
    const QString text = only_error();
    EXPECT_TRUE(text.contains(QStringLiteral("No space left on device"))) << text.toStdString();
    expect_unchanged();
    EXPECT_EQ(read_file(target), "kept until the copy is whole");
    EXPECT_EQ(names_in(mount.box()), std::vector<std::string>{"vault.dat"});
}

TEST_F(DataLocationTest, ASettingsFileThatRefusesThePathIsToldAndCanBeRepaired) {
    auto& w = open_window(true);
    const fs::path config = app::paths().CONFIG_FILE;
    files::set_write_fault_injector([config](files::WriteStep step, const fs::path& p) {
        return step == files::WriteStep::open && p.parent_path() == config.parent_path() ? EIO : 0;
    });
    const fs::path target = dir / "moved.dat";
    choose(target);
    click_change(w);
    // The move happened and this run uses it, but the settings still name the old place.
    EXPECT_EQ(app::DATA_FILE, target);
    EXPECT_EQ(read_file(target), bytes);
    EXPECT_EQ(w.data_path_lbl()->accessibleName(), ui::qpath(target));
    EXPECT_EQ(app::load_saved_data_file_path(), std::optional<fs::path>(vault));
    EXPECT_TRUE(dialogs->of_kind(Kind::info).empty());
    const QString text = only_error();
    EXPECT_TRUE(text.contains(ui::qpath(target))) << text.toStdString();
    EXPECT_TRUE(text.contains(ui::qpath(vault))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("設定ファイル"))) << text.toStdString();

    // Once the settings file can be written, choosing the same place again records it.
    files::set_write_fault_injector(nullptr);
    dialogs->calls.clear();
    choose(target);
    click_change(w);
    EXPECT_EQ(dialogs->calls.size(), 1u);
    EXPECT_EQ(app::load_saved_data_file_path(), std::optional<fs::path>(target));
}

}  // namespace
}  // namespace kiv::test

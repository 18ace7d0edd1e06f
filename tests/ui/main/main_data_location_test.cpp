// "保存先を変更" of the main window, driven offscreen through the dialog seam: the save dialog,
// the same-path and overwrite cases, a new folder, the next save's backup beside the new file,
// failures that leave everything as it was, and a settings file that refuses the new path.
// Moves between file systems: posix/ and windows/.

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <filesystem>

#include "app/config.h"
#include "app/data_file.h"
#include "app/paths.h"
#include "app/startup.h"
#include "ui/common/qt_text.h"
#include "ui/main/data_location_change.h"
#include "ui/main/data_location_test_helpers.h"
#include "ui/support/real_file_dialog.h"
#include "vault/files/atomic_file.h"
#include "vault/files/file_move.h"
#include "vault/store/backups.h"

namespace kiv::test {
namespace {

using Kind = DialogCall::Kind;
namespace fs = std::filesystem;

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
    EXPECT_FALSE(call.file_request.confirm_overwrite);  // the flow asks itself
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
    std::vector<fs::path> names{vault, old_dir / "." / "vault.dat",
                                old_dir / ".." / "old" / "vault.dat"};
    // Through a link to the folder where the system lets a test make one.
    std::error_code no_links;
    fs::create_directory_symlink(old_dir, dir / "link", no_links);
    if (!no_links) names.push_back(dir / "link" / "vault.dat");
    auto& w = open_window(true);
    for (const fs::path& same : names) {
        SCOPED_TRACE(same);
        dialogs->calls.clear();
        choose(same);
        click_change(w);
        EXPECT_EQ(dialogs->calls.size(), 1u);  // the file dialog only
        expect_unchanged();
    }
}

// With the program's own file dialog (not the double): picking the vault file in use asks
// nothing at all - Qt's "already exists" question is off, as the flow asks its own.
TEST_F(DataLocationTest, QtsFileDialogAsksNothingForTheVaultFileItself) {
    auto& w = open_window(true);
    ui::set_dialogs(nullptr);
    // click_change returns when the file dialog has closed.
    const auto run = test::pick_in_real_file_dialog(ui::qpath(vault), [&] { click_change(w); });
    EXPECT_TRUE(run.picked);
    EXPECT_EQ(run.boxes, 0);
    expect_unchanged();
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
        files::RenameFunction rename;
        QString reason;  // part of the reason shown
    };
    const Case cases[] = {
        {"folder cannot be made", dir / "plain-file" / "sub" / "v.dat", files::system_rename,
         QStringLiteral("Not a directory")},
        {"rename refused", dir / "new.dat", [](const fs::path&, const fs::path&) { return EACCES; },
         QStringLiteral("アクセスする権限がありません（") + ui::qpath(dir / "new.dat") +
             QStringLiteral("）")},
        {"target is a folder", dir / "a-folder", files::system_rename,
         QStringLiteral("Is a directory")},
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
        EXPECT_TRUE(text.contains(c.reason)) << text.toStdString();
        EXPECT_TRUE(dialogs->of_kind(Kind::info).empty());
        expect_unchanged();
        EXPECT_EQ(w.data_path_lbl()->accessibleName(), ui::qpath(vault));
    }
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

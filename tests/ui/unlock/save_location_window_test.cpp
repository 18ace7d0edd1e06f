/*
 * Checks the window in which the user decides where the vault file will live. The proposed path
 * goes in through the constructor, browsing may replace it, and the `decided` signal hands out the
 * path shown when the window is accepted or simply closed. Only accepting creates folders, and the
 * vault file itself is not written in either case. File dialogs are answered by a scripted double,
 * except in one test that runs the real one. Tests that need another proposal set `proposed`
 * before open(), which reads it once.
 */
#include "ui/unlock/save_location_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "ui/common/qt_text.h"
#include "ui/style/palette.h"
#include "ui/support/input_fields.h"
#include "ui/support/real_file_dialog.h"
#include "ui/support/scripted_dialogs.h"
#include "ui/unlock/save_location_window_peer.h"
#include "ui/unlock/unlock_test_helpers.h"
#include "ui/widgets/status_line.h"

namespace kiv::ui {
namespace {

using test::DialogCall;

class SaveLocationWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::ensure_gui_app();
        // The Documents folder is not created here, so a test can tell from its absence that the
        // window made nothing.
        proposed = dir / "Documents" / "kiv_passwords.dat";
    }
    void TearDown() override {
        // The window has no parent to delete it. If it has closed and deleted itself, the QPointer
        // is null and the delete does nothing.
        delete window.data();
        test::flush_events();
    }

    SaveLocationWindow* open() {
        window = new SaveLocationWindow(proposed);
        window->show();
        // Connected before control returns to the test, so no later close or accept can be missed.
        QObject::connect(window, &SaveLocationWindow::decided,
                         [this](const std::filesystem::path& p) { decided = p; });
        return window;
    }

    test::TempDir dir;
    std::filesystem::path proposed;
    test::ScopedScriptedDialogs dialogs;
    QPointer<SaveLocationWindow> window;
    // Stays empty until the signal comes, which keeps "not decided" apart from a decision for an
    // empty path.
    std::optional<std::filesystem::path> decided;
};

TEST_F(SaveLocationWindowTest, ShowsTheProposedPathReadOnly) {
    SaveLocationWindow* w = open();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("保存先の選択"));
    EXPECT_EQ(w->size(), QSize(520, 320));
    EXPECT_EQ(w->path_field()->text(), QString::fromStdString(proposed.string()));
    EXPECT_TRUE(w->path_field()->isReadOnly());
    // ... and looks it: not on the white of the fields one types into, no text pointer.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    const QImage shown = w->path_field()->grab().toImage();
    // A pixel near the top right corner, 3 from the right edge and in the third row: inside the
    // frame and away from the letters, so it shows the background colour.
    const QColor inside = shown.pixelColor(shown.width() - 3, 2);
    EXPECT_NE(inside, QColor(QString::fromLatin1(ENTRY_BG))) << inside.name().toStdString();
    EXPECT_EQ(inside, QColor(QString::fromLatin1(SIDE_BG))) << inside.name().toStdString();
    EXPECT_EQ(w->path_field()->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(test::check_fields_of(w, w->windowTitle()), 0);  // a path of any length
    EXPECT_NE(test::find_button(w, QStringLiteral("参照...")), nullptr);
    EXPECT_NE(test::find_button(w, QStringLiteral("この場所に保存して始める")), nullptr);
}

TEST_F(SaveLocationWindowTest, LongPathShowsItsFileNameWithTheWholePathAsToolTip) {
    // Checks the field after a path is set, by the constructor or by browsing: whole path as text
    // and tool tip, cursor at the end.
    const auto expect_end_shown = [](QLineEdit* field, const QString& path) {
        EXPECT_EQ(field->text(), path);
        EXPECT_EQ(field->toolTip(), path);
        EXPECT_EQ(field->cursorPosition(), path.size());
        // The end of the text is inside the field once painted, so its start is what scrolled
        // out.
        field->grab();
        // The cursor stands behind the last character, so a cursor rectangle within the field
        // means that the file name can be read.
        EXPECT_LE(field->inputMethodQuery(Qt::ImCursorRectangle).toRect().right(), field->width());
        // Guards the check above: if the path fitted into the field, its end would be visible
        // without any scrolling.
        EXPECT_GT(field->fontMetrics().horizontalAdvance(path), field->width());
    };
    proposed = dir / std::string(60, 'a') / "保存先のフォルダ" / "kiv_passwords.dat";
    SaveLocationWindow* w = open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    expect_end_shown(w->path_field(), qpath(proposed));

    // A second long path, different from the first, shows that browsing also renews the tool tip
    // and the cursor position.
    const QString picked = qpath(dir / std::string(70, 'b') / "もうひとつの保存先.dat");
    dialogs->save_answers.push_back(picked);
    QTest::mouseClick(test::find_button(w, QStringLiteral("参照...")), Qt::LeftButton);
    expect_end_shown(w->path_field(), picked);
}

// Closing is not a cancel here: the caller still receives the proposed path, but the Documents
// folder must not appear.
TEST_F(SaveLocationWindowTest, ClosingAtOnceReturnsTheDefaultAndCreatesNothing) {
    open()->close();
    test::flush_events();
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(decided, proposed);
    EXPECT_FALSE(std::filesystem::exists(proposed.parent_path()));
}

TEST_F(SaveLocationWindowTest, BrowseAsksWithTitleTypesAndExtensionThenClosingReturnsThePick) {
    SaveLocationWindow* w = open();
    const QString picked = QString::fromStdString((dir / "elsewhere" / "mine.dat").string());
    // Queued before the click, because the double needs its answer ready when the window asks.
    dialogs->save_answers.push_back(picked);
    QTest::mouseClick(test::find_button(w, QStringLiteral("参照...")), Qt::LeftButton);
    ASSERT_EQ(dialogs->calls.size(), 1u);
    const auto& req = dialogs->calls[0].file_request;
    EXPECT_EQ(dialogs->calls[0].kind, DialogCall::Kind::save_file);
    EXPECT_EQ(req.title, QStringLiteral("保存先を選択"));
    // The proposal is split for the dialog: its parent folder becomes the starting folder and its
    // last part the suggested file name.
    EXPECT_EQ(req.initial_dir, QString::fromStdString(proposed.parent_path().string()));
    EXPECT_EQ(req.initial_file, QStringLiteral("kiv_passwords.dat"));
    EXPECT_EQ(req.default_extension, QStringLiteral(".dat"));
    ASSERT_EQ(req.types.size(), 2u);
    EXPECT_EQ(req.types[0].label, QStringLiteral("パスワードデータ"));
    EXPECT_EQ(req.types[0].pattern, QStringLiteral("*.dat"));
    EXPECT_EQ(req.types[1].label, QStringLiteral("すべてのファイル"));
    EXPECT_EQ(req.types[1].pattern, QStringLiteral("*.*"));
    EXPECT_FALSE(req.confirm_overwrite);  // an existing vault is what one picks to open it
    EXPECT_EQ(w->path_field()->text(), picked);

    w->close();
    test::flush_events();
    EXPECT_EQ(decided, to_path(picked));
    // Closing after a pick returns the picked path but, unlike accepting, does not create its
    // folder.
    EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere"));
}

// With the program's own file dialog (not the double): picking an existing vault asks nothing
// (no "already exists" question) and shows it; nothing is written to it.
TEST_F(SaveLocationWindowTest, QtsFileDialogAsksNothingForAnExistingVault) {
    const std::filesystem::path existing = dir / "Dropbox" / "kiv_passwords.dat";
    std::filesystem::create_directories(existing.parent_path());
    test::write_file(existing, "vault bytes");
    SaveLocationWindow* w = open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    // Puts the scripted double aside, so that the click below opens the real file dialog.
    set_dialogs(nullptr);
    const auto run = test::pick_in_real_file_dialog(qpath(existing), [&] {
        QTest::mouseClick(test::find_button(w, QStringLiteral("参照...")), Qt::LeftButton);
    });
    EXPECT_TRUE(run.picked);
    // No message box may come up in between; this is the visible effect of asking without
    // overwrite confirmation.
    EXPECT_EQ(run.boxes, 0);
    // The dialog may spell the same file differently from the test, for instance through a link in
    // the temporary folder, so both sides are resolved before they are compared.
    EXPECT_EQ(std::filesystem::weakly_canonical(w->chosen_path()),
              std::filesystem::weakly_canonical(existing));
    EXPECT_EQ(test::read_file(existing), "vault bytes");
}

TEST_F(SaveLocationWindowTest, CancelledBrowseKeepsThePath) {
    SaveLocationWindow* w = open();
    test::SaveLocationWindowPeer::_browse(*w);  // no answer queued: cancelled
    EXPECT_EQ(w->chosen_path(), proposed);
    EXPECT_EQ(w->path_field()->text(), QString::fromStdString(proposed.string()));
}

TEST_F(SaveLocationWindowTest, BrowseFromABarePathStartsAtHomeWithTheDefaultName) {
    // An empty path has neither a parent folder nor a file name, so the window must fall back to
    // the home folder and the default name for the dialog.
    proposed = std::filesystem::path();
    SaveLocationWindow* w = open();
    test::SaveLocationWindowPeer::_browse(*w);
    ASSERT_EQ(dialogs->calls.size(), 1u);
    EXPECT_EQ(dialogs->calls[0].file_request.initial_dir, QDir::homePath());
    EXPECT_EQ(dialogs->calls[0].file_request.initial_file, QStringLiteral("kiv_passwords.dat"));
}

TEST_F(SaveLocationWindowTest, AcceptCreatesMissingFoldersAndReturnsThePath) {
    // Three folder levels are missing, so creating just the last one would not be enough.
    proposed = dir / "a" / "b" / "c" / "vault.dat";
    SaveLocationWindow* w = open();
    QTest::mouseClick(test::find_button(w, QStringLiteral("この場所に保存して始める")),
                      Qt::LeftButton);
    test::flush_events();
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(decided, proposed);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "a" / "b" / "c"));
    EXPECT_FALSE(std::filesystem::exists(proposed));  // nothing is written here
}

TEST_F(SaveLocationWindowTest, AcceptWhereNoFolderCanBeMadeReportsAndStays) {
    // A regular file stands where a folder is needed, so creating "sub" below it fails on any
    // platform and for any user rights.
    test::write_file(dir / "plain_file", "x");
    proposed = dir / "plain_file" / "sub" / "vault.dat";
    SaveLocationWindow* w = open();
    test::SaveLocationWindowPeer::_accept(*w);
    test::flush_events();
    // The failure is reported in the window, which stays open for another choice, and no path is
    // handed out.
    ASSERT_FALSE(window.isNull());
    EXPECT_EQ(w->status_line()->text(),
              QStringLiteral("このフォルダには保存できません。別の場所を選んでください。"));
    EXPECT_FALSE(decided.has_value());
}

TEST_F(SaveLocationWindowTest, AskRunsUntilTheWindowIsGoneAndReturnsThePathShown) {
    // ask() does not return while the window is open, so the close is queued beforehand and runs
    // from the event loop inside ask().
    QTimer::singleShot(0, [] {
        if (auto* w = test::find_top_level<SaveLocationWindow>()) w->close();
    });
    EXPECT_EQ(SaveLocationWindow::ask(proposed), proposed);
    EXPECT_FALSE(std::filesystem::exists(proposed.parent_path()));
}

}  // namespace
}  // namespace kiv::ui

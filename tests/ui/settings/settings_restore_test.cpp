// The restore dialog: the list, the question, the restore with its restart request and its
// errors; from the settings menu's place and from the login window's damaged-file mode.

#include <gtest/gtest.h>

#include <QImage>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <string>
#include <vector>

#include "app/config.h"
#include "ui/main/main_window.h"
#include "ui/settings/restore_backup_dialog.h"
#include "ui/settings/settings_menu_dialog.h"
#include "ui/settings/settings_openers.h"
#include "ui/settings/settings_test_helpers.h"
#include "ui/style/palette.h"
#include "ui/unlock/login_window.h"
#include "ui/widgets/status_line.h"
#include "vault/store/backups.h"
#include "vault/store/password_store.h"

namespace kiv::ui {
namespace {

using test::DialogCall;

// The same words end a restore from the main window, from a plain parent and from the login
// window.
const QString DONE = QStringLiteral("復元しました。アプリを再起動してください。");

// Vault files as the restore sees them: whole (every member there), told apart by their
// contents' text. A restore puts back only a file that reads as a whole vault.
std::string vault_file(const std::string& tag) {
    // The tag goes into the JSON unescaped, so it must hold no quotes or backslashes.
    // vault_file("old") ends in "entries": "old", which is a text where a real vault keeps its
    // entries, so tests that log in use a template vault instead.
    return R"({"format": 2, "salt": "", "master_hash": "", "recovery_salt": "", )"
           R"("recovery_hash": "", "wrapped_dek_master": "", "wrapped_dek_recovery": "", )"
           R"("entries": ")" +
           tag + R"("})";
}
const std::string CURRENT = vault_file("current");
const std::string OLD = vault_file("old");

// Each test starts with a small stand-alone vault file and a locked store. Tests that need a vault
// which can be unlocked replace it through open_vault or add a generation copied from a template.
class RestoreBackupTest : public test::SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        vault = dir / "vault.dat";
        // The application is pointed at this file before anything asks for the backup folder or
        // builds a dialog.
        test::use_data_file(vault);
        test::write_file(vault, CURRENT);
    }
    // A generation named by its stamp ("20240103_120000"), holding `bytes`.
    std::filesystem::path add_generation(const std::string& stamp, const std::string& bytes) {
        // The folder comes from the same function that the application uses, so a generation lands
        // where the dialog looks for it. It does not exist until the first one is added.
        const auto folder = backups::backup_dir_path();
        std::filesystem::create_directories(folder);
        const auto path = folder / ("kiv_passwords_" + stamp + ".dat");
        test::write_file(path, bytes);
        return path;
    }
    RestoreBackupDialog* open(QWidget* owner = nullptr) {
        // The callback counts completed restores. It captures the fixture, so the dialog must not
        // call it after the test object is gone.
        dialog = new RestoreBackupDialog(owner != nullptr ? owner : parent.get(),
                                         [this] { ++restored; });
        return dialog;
    }
    // The texts as displayed, top to bottom, including the placeholder row when there is no
    // generation.
    std::vector<QString> rows() const {
        std::vector<QString> out;
        for (int i = 0; i < dialog->lb()->count(); ++i)
            out.push_back(dialog->lb()->item(i)->text());
        return out;
    }

    QPointer<RestoreBackupDialog> dialog;
    int restored = 0;
};

TEST_F(RestoreBackupTest, WithoutGenerationsTheListSaysSoAndNothingCanBeRestored) {
    RestoreBackupDialog* d = open();
    EXPECT_EQ(d->windowTitle(), QStringLiteral("バックアップから復元"));
    EXPECT_TRUE(has_label(d, QStringLiteral("🗄 バックアップから復元")));
    EXPECT_TRUE(has_label(
        d, QStringLiteral("保存するたびに自動で作られる、直前の状態の一覧です。\n選んで「この状態に"
                          "戻す」を押すと、今の内容と入れ替わります。\n（念のため、今の内容も復元"
                          "前に自動でバックアップされます）")));
    // The placeholder is a real row of the list, so the list and the button are both disabled to
    // keep it from being chosen as a backup.
    EXPECT_EQ(rows(), std::vector<QString>{QStringLiteral("  （まだバックアップがありません）")});
    EXPECT_FALSE(d->lb()->isEnabled());
    EXPECT_FALSE(d->restore_btn()->isEnabled());
    EXPECT_GE(d->width(), 440);
    EXPECT_GE(d->height(), 360);
    QTest::mouseClick(d->close_btn(), Qt::LeftButton);
    test::flush_events();
    EXPECT_TRUE(dialog.isNull());
    EXPECT_EQ(test::read_file(vault), CURRENT);
}

TEST_F(RestoreBackupTest, TenGenerationsNewestFirstInMonospace) {
    for (int day = 1; day <= 10; ++day) {
        // Pads to two digits: day 3 gives "03" and the stamp 20240103_120000, while day 10 stays
        // "10".
        const std::string dd = (day < 10 ? "0" : "") + std::to_string(day);
        add_generation("202401" + dd + "_120000", "gen" + dd);
    }
    // Its name carries no stamp, so it must not be listed: ten rows are expected from eleven
    // files.
    add_generation("not_a_stamp", "x");
    RestoreBackupDialog* d = open();
    ASSERT_EQ(rows().size(), 10u);
    // The label is made from the stamp in the file name: 20240110_120000 becomes 2024-01-10
    // 12:00:00 after two spaces.
    EXPECT_EQ(rows().front(), QStringLiteral("  2024-01-10 12:00:00"));
    EXPECT_EQ(rows().back(), QStringLiteral("  2024-01-01 12:00:00"));
    // family() gives the requested name, so this holds even where the font is not installed.
    EXPECT_EQ(d->lb()->font().family(), QStringLiteral("Consolas"));
    EXPECT_TRUE(d->restore_btn()->isEnabled());
}

TEST_F(RestoreBackupTest, TheListIsEightRowsHighAndScrollsBeyond) {
    for (int day = 1; day <= 10; ++day) {
        // The last digit runs from 1 to 9 and then to 0 for the tenth file, which gives ten
        // different names. The test needs no more than a list longer than eight rows.
        add_generation("2024010" + std::to_string(day % 10) + "_120000", "gen");
    }
    RestoreBackupDialog* d = open();
    // Lets the pending layout finish, as the heights are measured next.
    test::flush_events();
    QListWidget* lb = d->lb();
    const int row_height = lb->visualItemRect(lb->item(0)).height();
    ASSERT_GT(row_height, 0);
    // The viewport is measured and not the widget, so the frame does not count. Rows of 20 pixels
    // would need exactly 160.
    EXPECT_EQ(lb->viewport()->height(), 8 * row_height);
    EXPECT_TRUE(lb->verticalScrollBar()->isVisible());
    EXPECT_GT(lb->verticalScrollBar()->maximum(), 0);
}

// The list has the focus once the dialog is active: still no row is current, and no row is drawn
// differently from the others until the user picks one.
TEST_F(RestoreBackupTest, NoRowIsHighlightedWithoutASelection) {
    add_generation("20240101_120000", OLD);
    add_generation("20240102_120000", "newer");
    RestoreBackupDialog* d = open();
    QApplication::setActiveWindow(d);
    ASSERT_TRUE(QTest::qWaitForWindowActive(d));
    // Focus is the critical moment: Qt's item views make an item current when they gain the focus
    // without having one, and that row would then be drawn with a focus frame.
    d->lb()->setFocus(Qt::TabFocusReason);
    test::flush_events();
    ASSERT_TRUE(d->lb()->hasFocus());
    EXPECT_EQ(d->lb()->currentRow(), -1);
    EXPECT_TRUE(d->lb()->selectedItems().isEmpty());

    // Past the text, every row is plain list background: no selection colour, no focus frame.
    const QImage image = d->lb()->viewport()->grab().toImage();
    const QColor plain(QString::fromLatin1(ENTRY_BG));
    for (int row = 0; row < 2; ++row) {
        const QRect r = d->lb()->visualItemRect(d->lb()->item(row));
        // The scan starts 8 pixels after the measured end of the text, so the edges of the letters
        // are not taken for a highlight.
        const int text_end =
            r.left() + QFontMetrics(d->lb()->font()).horizontalAdvance(d->lb()->item(row)->text()) +
            8;
        // If the text filled the row, the loops below would run over nothing and the test would
        // pass without looking at a pixel.
        ASSERT_LT(text_end, r.right());
        for (int y = r.top(); y <= r.bottom(); ++y) {
            for (int x = text_end; x <= r.right(); ++x) {
                // An ASSERT ends the test at the first wrong pixel instead of reporting each one.
                ASSERT_EQ(image.pixelColor(x, y), plain) << row << " " << x << "," << y;
            }
        }
    }
    // A chosen row is drawn in the selection colour.
    d->lb()->setCurrentRow(0);
    const QImage chosen = d->lb()->viewport()->grab().toImage();
    const QRect r0 = d->lb()->visualItemRect(d->lb()->item(0));
    // Sampled 2 pixels inside the right edge at mid-height, where no text covers the background.
    EXPECT_EQ(chosen.pixelColor(r0.right() - 2, r0.center().y()),
              QColor(QString::fromLatin1(SEL_BG)));
}

// A file where the backup folder belongs cannot be listed: the opener shows the reason instead
// of the dialog, and the window under it goes on working.
TEST_F(RestoreBackupTest, AnUnlistableBackupFolderGivesTheErrorFromTheSettingsMenu) {
    app::save_auto_lock_minutes(0);
    open_vault(test::vault_templates().with_recovery, test::LONG_MASTER);
    test::write_file(backups::backup_dir_path(), "a file, not a folder");
    MainWindowOpeners openers;
    // The openers are filled in before the window is constructed with them.
    install_settings_openers(openers);
    MainWindow window(store, openers);
    window.show();
    // The second round shows that the first error left the window usable. The calls are not
    // cleared in between, so their number must be 1 and then 2.
    for (int attempt = 0; attempt < 2; ++attempt) {
        QTest::mouseClick(window.settings_button(), Qt::LeftButton);
        auto* menu = find_dialog<SettingsMenuDialog>();
        ASSERT_NE(menu, nullptr);
        // The restore item is the fifth button of the menu, so a change in the menu's order has to
        // be followed here and in the next test.
        QTest::mouseClick(menu->item_buttons()[4], Qt::LeftButton);
        test::flush_events();
        ASSERT_EQ(dialogs->calls.size(), static_cast<std::size_t>(attempt + 1));
        const DialogCall& call = dialogs->calls.back();
        EXPECT_EQ(call.kind, DialogCall::Kind::error);
        EXPECT_EQ(call.title, QStringLiteral("エラー"));
        EXPECT_TRUE(
            call.text.startsWith(QStringLiteral("バックアップの一覧を読み込めませんでした:\n")))
            << call.text.toStdString();
        // Longer than the heading alone, so some reason follows it. The reason's wording is left
        // open.
        EXPECT_GT(call.text.size(),
                  QStringLiteral("バックアップの一覧を読み込めませんでした:\n").size());
        // The error belongs to the main window and not to the menu through which it was reached.
        EXPECT_EQ(call.owner, &window);
        EXPECT_EQ(find_dialog<RestoreBackupDialog>(), nullptr);
        EXPECT_TRUE(window.isVisible());
    }
}

TEST_F(RestoreBackupTest, ARestoreFromTheMainWindowLocksItSoTheRestoredFileIsOpenedAfresh) {
    open_vault(test::vault_templates().with_recovery, test::LONG_MASTER);
    // A generation of this very vault, then a change made after it.
    add_generation("20240101_120000", test::read_file(vault));
    // Counted before the addition, so it is the number that the restored vault must have.
    const std::size_t entries_then = store.entries().size();
    // With nullopt no existing entry is named, so this adds one that the generation does not
    // contain.
    store.upsert_entry(std::nullopt, Json{{"category", "other"}, {"site", "added later"}});
    MainWindowOpeners openers;
    install_settings_openers(openers);
    MainWindow window(store, openers);
    window.show();
    QTest::mouseClick(window.settings_button(), Qt::LeftButton);
    auto* menu = find_dialog<SettingsMenuDialog>();
    ASSERT_NE(menu, nullptr);
    QTest::mouseClick(menu->item_buttons()[4], Qt::LeftButton);
    test::flush_events();
    auto* d = find_dialog<RestoreBackupDialog>();
    ASSERT_NE(d, nullptr);
    d->lb()->setCurrentRow(0);
    dialogs->yes_no_answers.push_back(true);
    QTest::mouseClick(d->restore_btn(), Qt::LeftButton);
    test::flush_events();
    EXPECT_EQ(dialogs->calls.back().text, DONE);
    // The window locks so that the login opens the restored vault afresh; the store wrote the
    // backup's contents as a new version, which the other PCs take in as a change.
    EXPECT_FALSE(store.is_unlocked());
    // A separate store reads the file from disk. It must log in with the same password and find
    // the count from before the addition.
    PasswordStore reopened;
    ASSERT_TRUE(reopened.login(test::LONG_MASTER));
    EXPECT_EQ(reopened.entries().size(), entries_then);
    EXPECT_TRUE(store.file_exists());
}

TEST_F(RestoreBackupTest, AnUnlistableBackupFolderGivesTheErrorInTheDamagedFileMode) {
    // Text that cannot be parsed puts the login window into its damaged-file mode. It is written
    // before the window is made, which finds it on opening.
    test::write_file(vault, "{broken");
    test::write_file(backups::backup_dir_path(), "a file, not a folder");
    PasswordStore locked;
    LoginWindow login(locked);
    login.set_restore_opener(restore_backup_opener());
    login.show();
    ASSERT_EQ(login.mode(), LoginWindow::Mode::damaged_file);
    QTest::mouseClick(login.restore_button(), Qt::LeftButton);
    test::flush_events();
    ASSERT_EQ(dialogs->calls.size(), 1u);
    EXPECT_EQ(dialogs->calls[0].kind, DialogCall::Kind::error);
    EXPECT_EQ(dialogs->calls[0].title, QStringLiteral("エラー"));
    EXPECT_TRUE(dialogs->calls[0].text.startsWith(
        QStringLiteral("バックアップの一覧を読み込めませんでした:\n")));
    EXPECT_EQ(dialogs->calls[0].owner, &login);
    EXPECT_EQ(find_dialog<RestoreBackupDialog>(), nullptr);
    EXPECT_TRUE(login.isVisible());
    // The button stays enabled so that the user can try again, and the damaged file is left
    // exactly as it was.
    EXPECT_TRUE(login.restore_button()->isEnabled());
    EXPECT_EQ(test::read_file(vault), "{broken");
}

TEST_F(RestoreBackupTest, NoSelectionThenNoThenYes) {
    // The list is newest first, so row 0 is January 2 and row 1, chosen below, is January 1 with
    // the content OLD.
    add_generation("20240101_120000", OLD);
    add_generation("20240102_120000", "newer");
    RestoreBackupDialog* d = open();
    // Nothing is selected yet, so the dialog answers in its own message line and asks no question.
    QTest::mouseClick(d->restore_btn(), Qt::LeftButton);
    EXPECT_EQ(d->msg()->text(), QStringLiteral("復元する項目を選んでください"));
    EXPECT_TRUE(dialogs->calls.empty());

    d->lb()->setCurrentRow(1);
    // With no answer queued the question counts as declined: the vault keeps its content, and the
    // dialog stays open with its selection for the next click.
    QTest::mouseClick(d->restore_btn(), Qt::LeftButton);
    ASSERT_EQ(dialogs->calls.size(), 1u);
    EXPECT_EQ(dialogs->calls[0].kind, DialogCall::Kind::yes_no);
    EXPECT_EQ(dialogs->calls[0].title, QStringLiteral("確認"));
    EXPECT_EQ(dialogs->calls[0].text,
              QStringLiteral("2024-01-01 12:00:00 の状態に戻しますか？\n\n"
                             "今の内容は自動的にバックアップしてから復元します。"));
    EXPECT_EQ(dialogs->calls[0].owner, d);
    EXPECT_EQ(test::read_file(vault), CURRENT);

    dialogs->yes_no_answers.push_back(true);
    QTest::mouseClick(d->restore_btn(), Qt::LeftButton);
    // Checked before the events run, since the file is already replaced when the click returns.
    // The store is locked here, and the file then holds the generation's exact bytes.
    EXPECT_EQ(test::read_file(vault), OLD);
    test::flush_events();
    EXPECT_TRUE(dialog.isNull());
    // The declined question, the accepted one and the final notice make three.
    ASSERT_EQ(dialogs->calls.size(), 3u);
    EXPECT_EQ(dialogs->calls[2].kind, DialogCall::Kind::info);
    EXPECT_EQ(dialogs->calls[2].title, QStringLiteral("完了"));
    EXPECT_EQ(dialogs->calls[2].text, DONE);
    // The notice belongs to the parent, as the dialog itself goes away with the restore, while the
    // questions belonged to the dialog.
    EXPECT_EQ(dialogs->calls[2].owner, parent.get());
    EXPECT_EQ(restored, 1);
    // The current content went into the backup folder first.
    bool kept = false;
    // The new backup is named by the time of the run, so the test searches all generations for the
    // content instead of expecting a certain name.
    for (const auto& [label, path] : backups::list_backups())
        kept |= test::read_file(path) == CURRENT;
    EXPECT_TRUE(kept);
}

TEST_F(RestoreBackupTest, AGenerationGoneSinceOpeningGivesTheErrorAndTheDialogStays) {
    const auto path = add_generation("20240101_120000", OLD);
    RestoreBackupDialog* d = open();
    // Removed after the dialog has read the list, so the row can still be chosen although its file
    // is gone.
    std::filesystem::remove(path);
    d->lb()->setCurrentRow(0);
    dialogs->yes_no_answers.push_back(true);
    QTest::mouseClick(d->restore_btn(), Qt::LeftButton);
    ASSERT_EQ(dialogs->calls.size(), 2u);
    EXPECT_EQ(dialogs->calls[1].kind, DialogCall::Kind::error);
    EXPECT_EQ(dialogs->calls[1].title, QStringLiteral("エラー"));
    EXPECT_TRUE(dialogs->calls[1].text.startsWith(QStringLiteral("復元に失敗しました:\n")));
    EXPECT_GT(dialogs->calls[1].text.size(), QStringLiteral("復元に失敗しました:\n").size());
    test::flush_events();
    EXPECT_FALSE(dialog.isNull());
    // The row is still displayed: the list is not read again after the failure.
    EXPECT_EQ(rows().size(), 1u);
    EXPECT_EQ(test::read_file(vault), CURRENT);
    // The callback stands for a completed restore, so a failed one must not trigger it.
    EXPECT_EQ(restored, 0);
}

TEST_F(RestoreBackupTest, FromTheDamagedFileModeOfTheLoginWindow) {
    // A copy of a template vault is used because this test ends in a login, which the placeholder
    // contents of OLD could not pass.
    add_generation("20240101_120000", test::read_file(test::vault_templates().with_recovery));
    test::write_file(vault, "{broken");
    PasswordStore locked;
    auto login = std::make_unique<LoginWindow>(locked);
    login->set_restore_opener(restore_backup_opener());
    login->show();
    ASSERT_EQ(login->mode(), LoginWindow::Mode::damaged_file);
    ASSERT_TRUE(login->restore_button()->isEnabled());
    QTest::mouseClick(login->restore_button(), Qt::LeftButton);
    auto* d = find_dialog<RestoreBackupDialog>();
    ASSERT_NE(d, nullptr);
    // The restore dialog belongs to the login window here, and so does the final notice.
    EXPECT_EQ(d->parentWidget(), login.get());
    d->lb()->setCurrentRow(0);
    dialogs->yes_no_answers.push_back(true);
    QTest::mouseClick(d->restore_btn(), Qt::LeftButton);
    test::flush_events();
    ASSERT_EQ(dialogs->calls.size(), 2u);
    EXPECT_EQ(dialogs->calls[1].text, DONE);
    EXPECT_EQ(dialogs->calls[1].owner, login.get());
    // After the restart the restored file opens.
    PasswordStore fresh;
    // A new store stands in for the restarted application: it reads the restored file and accepts
    // the template's master password.
    EXPECT_TRUE(fresh.login(test::LONG_MASTER));
    EXPECT_EQ(fresh.entries().size(), 1u);
}

}  // namespace
}  // namespace kiv::ui

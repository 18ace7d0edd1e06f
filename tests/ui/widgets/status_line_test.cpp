// Status lines and screen readers: the message is the line's accessible name, what the line is
// its description, and every message is announced - in every window that has a status line,
// reached through the window's own checks.

#include "ui/widgets/status_line.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QTest>
#include <functional>
#include <vector>

#include "app/config.h"
#include "ui/common/timer_durations.h"
#include "ui/main/category_row.h"
#include "ui/main/main_window.h"
#include "ui/main/main_window_peer.h"
#include "ui/settings/change_master_password_dialog.h"
#include "ui/settings/change_master_password_dialog_peer.h"
#include "ui/settings/pin_settings_dialog.h"
#include "ui/settings/pin_settings_dialog_peer.h"
#include "ui/settings/restore_backup_dialog.h"
#include "ui/settings/restore_backup_dialog_peer.h"
#include "ui/settings/settings_test_helpers.h"
#include "ui/unlock/login_window.h"
#include "ui/unlock/login_window_peer.h"
#include "ui/unlock/recovery_code_dialog.h"
#include "ui/unlock/recovery_code_dialog_peer.h"
#include "ui/unlock/recovery_window.h"
#include "ui/unlock/recovery_window_peer.h"
#include "ui/unlock/save_location_window.h"
#include "ui/unlock/save_location_window_peer.h"
#include "ui/widgets/accessibility_notice.h"
#include "vault/store/backups.h"

namespace kiv::ui {
namespace {

// Records what is sent to screen readers while it lives.
class AccessibilityLog {
public:
    // The object is held by QPointer because a window may be deleted while the log lives; its
    // entries then point to null and no longer match, even if a new object gets the same address.
    struct Sent {
        QPointer<QObject> object;
        QAccessible::Event type;
        QString name;  // the object's accessible name when the event was sent
    };
    // The watcher captures this, so it must be taken out before the log is gone, and a copy of the
    // log would not be the one it writes to; hence the destructor and the deleted copies.
    AccessibilityLog() {
        set_accessibility_watcher([this](QAccessibleEvent& e) {
            QAccessibleInterface* iface = e.accessibleInterface();
            sent.push_back({e.object(), e.type(),
                            iface != nullptr ? iface->text(QAccessible::Name) : QString()});
        });
    }
    ~AccessibilityLog() { set_accessibility_watcher({}); }
    AccessibilityLog(const AccessibilityLog&) = delete;
    AccessibilityLog& operator=(const AccessibilityLog&) = delete;

    // How many events of `type` were sent for `object` while its name was `name`.
    int count(const QObject* object, QAccessible::Event type, const QString& name) const {
        int n = 0;
        for (const Sent& s : sent) {
            if (s.object == object && s.type == type && s.name == name) ++n;
        }
        return n;
    }

    std::vector<Sent> sent;
};

// Reads one accessible text of an object. A missing interface gives a marker and not an empty
// string, so a check for an empty name cannot pass by accident.
QString accessible(QObject* o, QAccessible::Text t) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(o);
    return iface != nullptr ? iface->text(t) : QStringLiteral("<no interface>");
}

TEST(StatusLineTest, NameIsTheMessageAndEveryMessageIsAnnounced) {
    test::ensure_gui_app();
    AccessibilityLog log;
    StatusLine line(nullptr, 200);
    EXPECT_EQ(accessible(&line, QAccessible::Description), QStringLiteral("状態"));
    EXPECT_EQ(accessible(&line, QAccessible::Name), QString());

    const QString wrong = QStringLiteral("パスワードが違います");
    line.set_message(wrong);
    EXPECT_EQ(line.text(), wrong);
    EXPECT_EQ(accessible(&line, QAccessible::Name), wrong);
    EXPECT_EQ(log.count(&line, QAccessible::NameChanged, wrong), 1);
    EXPECT_EQ(log.count(&line, QAccessible::Alert, wrong), 1);

    // The same check failing again is announced again.
    line.set_message(wrong);
    // The text is the same, so the name did not change and NameChanged stays at 1; the alert is
    // what makes the repeat heard, so its count goes to 2.
    EXPECT_EQ(log.count(&line, QAccessible::NameChanged, wrong), 1);
    EXPECT_EQ(log.count(&line, QAccessible::Alert, wrong), 2);

    // Emptied: the name follows, nothing is read out.
    line.clear_message();
    EXPECT_EQ(accessible(&line, QAccessible::Name), QString());
    EXPECT_EQ(log.count(&line, QAccessible::NameChanged, QString()), 1);
    EXPECT_EQ(log.count(&line, QAccessible::Alert, QString()), 0);
}

TEST(StatusLineTest, ReservedLinesKeepTheirHeightWhileEmpty) {
    test::ensure_gui_app();
    StatusLine line(nullptr, 200);
    const int one = line.sizeHint().height();
    line.reserve_lines(2);
    EXPECT_EQ(line.sizeHint().height(), 2 * line.fontMetrics().lineSpacing());
    EXPECT_GT(line.sizeHint().height(), one);
    // With the minimum equal to the hint, a layout does not squeeze the empty line below its
    // reserved height.
    EXPECT_EQ(line.minimumSizeHint().height(), line.sizeHint().height());
}

// Each window, opened as the program opens it, is made to report something through its own
// checks; its status line then names and announces that message.
class StatusLineWindowsTest : public test::SettingsFixture {
protected:
    // Deletes the windows newest first, because later dialogs have earlier windows as parents. One
    // that is already gone reads as null here, and deleting null does nothing. The fixture's own
    // teardown comes after them.
    void TearDown() override {
        for (auto it = windows.rbegin(); it != windows.rend(); ++it)
            delete it->data();
        test::SettingsFixture::TearDown();
    }

    // Registers a window for deletion in TearDown and hands it back with its own type. Null is
    // accepted, so a result can be passed in before it is checked.
    template <typename T>
    T* keep(T* w) {
        windows.emplace_back(w);
        return w;
    }

    // Checks that the message stands in the line, is its accessible name, and was announced
    // exactly once by that line; what is the expected description. Alerts are counted over the
    // whole test by object and text, so the same message announced twice on one line would fail.
    // The null assertion leaves only this helper, not the calling test.
    void expect_spoken(StatusLine* line, const QString& message, const char* where,
                       const QString& what = QStringLiteral("状態")) {
        SCOPED_TRACE(where);
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->text(), message);
        EXPECT_EQ(accessible(line, QAccessible::Name), message);
        EXPECT_EQ(accessible(line, QAccessible::Description), what);
        EXPECT_EQ(log.count(line, QAccessible::Alert, message), 1);
    }

    AccessibilityLog log;
    std::vector<QPointer<QWidget>> windows;
};

TEST_F(StatusLineWindowsTest, UnlockScreens) {
    const QString type_it = QStringLiteral("パスワードを入力してください");
    // A regular file stands where the folder should be, so no directory can be made there,
    // whatever rights the test runs with.
    test::write_file(dir / "a-file", "not a folder");
    auto* location = keep(new SaveLocationWindow(dir / "a-file" / "vault.dat"));
    test::SaveLocationWindowPeer::_accept(*location);
    expect_spoken(location->status_line(),
                  QStringLiteral("このフォルダには保存できません。別の場所を選んでください。"),
                  "data location");

    test::use_data_file(dir / "none.dat");
    PasswordStore fresh;
    auto* setup = keep(new LoginWindow(fresh));
    test::LoginWindowPeer::_submit(*setup);
    expect_spoken(setup->msg(), type_it, "login");

    vault = test::use_vault_copy(test::vault_templates().with_recovery, dir);
    auto* recovery = keep(new RecoveryWindow(parent.get(), store));
    test::RecoveryWindowPeer::_try_code(*recovery);
    expect_spoken(recovery->status_line(), QStringLiteral("復旧コードを入力してください"),
                  "recovery, code step");
    test::RecoveryWindowPeer::_show_reset_step(*recovery);
    // The confirmation word is filled in so that the missing password is what stops the reset.
    recovery->confirm_field()->setText(QStringLiteral("初期化"));
    test::RecoveryWindowPeer::_do_reset(*recovery);
    expect_spoken(recovery->status_line(), type_it, "recovery, reset step");
    test::RecoveryWindowPeer::_show_new_password_step(*recovery);
    test::RecoveryWindowPeer::_apply_new_password(*recovery);
    // The same text as in the reset step, yet expected once: the count goes by object, so it holds
    // for a line that has not announced it before.
    expect_spoken(recovery->status_line(), type_it, "recovery, new password step");

    auto* code = keep(new RecoveryCodeDialog(parent.get(), "ABCDE-FGHJK-LMNPQ-RSTUV"));
    test::RecoveryCodeDialogPeer::_copy(*code);
    expect_spoken(code->copy_status(), QStringLiteral("コピーしました"), "recovery code",
                  QStringLiteral("コピーの状態"));
}

TEST_F(StatusLineWindowsTest, MainWindowAndSettings) {
    open_vault(test::vault_templates().with_recovery, test::LONG_MASTER);
    auto* main = keep(new MainWindow(store));
    main->_show_status(QStringLiteral("パスワードが設定されていません"));
    expect_spoken(main->status_label(), QStringLiteral("パスワードが設定されていません"),
                  "main window", QStringLiteral("状態"));

    // The clipboard countdown changes the footer every second: it is announced once, when the
    // copy is made, while the name follows each step.
    app::save_clipboard_clear_seconds(30);
    // Steps of 5 ms stand in for the seconds. Setting and duration are in place before the window
    // is built, so the countdown starts at 30 and runs quickly.
    ScopedTimerDurations fast(TimerDurations{.clipboard_countdown_step_ms = 5});
    // A second window, because the footer of the first has already announced a message and the
    // total below must be 1.
    auto* counting = keep(new MainWindow(store));
    test::MainWindowPeer::copy_to_clipboard(*counting, QStringLiteral("secret"),
                                            QStringLiteral("パスワード"));
    StatusLine* footer = counting->status_label();
    const QString first =
        QStringLiteral("パスワードをコピーしました（あと30秒でクリップボードを消去します）");
    EXPECT_EQ(footer->text(), first);
    EXPECT_EQ(log.count(footer, QAccessible::Alert, first), 1);
    // Three steps on: 30 - 3 = 27.
    ASSERT_TRUE(QTest::qWaitFor([&] { return footer->text().contains(QStringLiteral("27秒")); }));
    EXPECT_EQ(accessible(footer, QAccessible::Name), footer->text());
    // log.count needs one exact text, but each step has another, so the footer's alerts are added
    // up here whatever they say.
    int alerts = 0;
    for (const auto& s : log.sent)
        alerts += s.object == footer && s.type == QAccessible::Alert ? 1 : 0;
    EXPECT_EQ(alerts, 1);
    app::save_clipboard_clear_seconds(0);

    auto* change = keep(new ChangeMasterPasswordDialog(main, store, {}));
    test::ChangeMasterPasswordDialogPeer::_submit(*change);
    expect_spoken(change->msg(), QStringLiteral("すべての欄を入力してください"), "password change");

    auto* pin = keep(new PinSettingsDialog(main, store));
    test::PinSettingsDialogPeer::_enable(*pin);
    expect_spoken(pin->msg(), QStringLiteral("パスワードを入力してください"), "PIN settings");

    // Gives the dialog a backup to list; open is then expected to return a dialog and not null.
    backups::snapshot_current_data_file();
    auto* restore = keep(RestoreBackupDialog::open(main));
    ASSERT_NE(restore, nullptr);
    // A preselected row would let the restore go ahead; without one it stops at the message
    // checked next.
    restore->lb()->clearSelection();
    test::RestoreBackupDialogPeer::_restore(*restore);
    expect_spoken(restore->msg(), QStringLiteral("復元する項目を選んでください"), "restore");
}

// The main window's counts are read out as they stand: the count line under the list and each
// sidebar row's number, named by their numbers and described by what they count. A new count is
// not announced (the search changes it on every keystroke), but the name follows it.
TEST_F(StatusLineWindowsTest, CountsAreReadAsTheirNumbers) {
    open_vault(test::vault_templates().with_recovery, test::LONG_MASTER);
    auto* main = keep(new MainWindow(store));
    main->show();
    const int total = static_cast<int>(store.entries().size());
    // With no entries the texts before and after the search would both read 0 of 0, and the checks
    // could not tell them apart.
    ASSERT_GT(total, 0);
    QLabel* line = main->count_label();
    const QString all = QStringLiteral("%1 件表示 / 合計 %1 件").arg(total);
    EXPECT_EQ(accessible(line, QAccessible::Name), all);
    EXPECT_EQ(accessible(line, QAccessible::Description), QStringLiteral("件数"));
    QLabel* all_count = main->cat_buttons().at("all")->count();
    EXPECT_EQ(accessible(all_count, QAccessible::Name), QString::number(total));
    EXPECT_EQ(accessible(all_count, QAccessible::Description), QStringLiteral("すべての件数"));

    // A search that matches nothing leaves 0 shown while the total stays. The line is checked
    // without running the event loop, so it must be updated at once.
    main->search_entry()->setText(QStringLiteral("no entry has this text"));
    const QString none = QStringLiteral("0 件表示 / 合計 %1 件").arg(total);
    EXPECT_EQ(line->text(), none);
    EXPECT_EQ(accessible(line, QAccessible::Name), none);
    EXPECT_EQ(log.count(line, QAccessible::NameChanged, none), 1);
    EXPECT_EQ(log.count(line, QAccessible::Alert, none), 0);
}

}  // namespace
}  // namespace kiv::ui

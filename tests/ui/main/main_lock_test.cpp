// The auto-lock of the main window: input restarts it, firing (or Ctrl+L and the settings menu's
// lock, at once) locks the store, clears a copied secret, and hands over to a new login window;
// lock and unlock alternate any number of times.

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <filesystem>
#include <functional>
#include <vector>

#include "app/config.h"
#include "app/paths.h"
#include "ui/common/window_switcher.h"
#include "ui/main/activity_filter.h"
#include "ui/main/main_window_test_helpers.h"
#include "ui/settings/settings_menu_dialog.h"
#include "ui/unlock/login_window.h"
#include "ui/unlock/login_window_peer.h"

namespace kiv::test {
namespace {

class MainLockTest : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        switcher = std::make_unique<ui::WindowSwitcher>();
        switcher->set_login_window_factory(
            [](PasswordStore& s) -> QWidget* { return new ui::LoginWindow(s); });
        switcher->set_main_window_factory(
            [](PasswordStore& s) -> QWidget* { return new ui::MainWindow(s); });
    }
    void TearDown() override {
        switcher.reset();
        flush_events();
        MainWindowFixture::TearDown();
    }

    void lock_after_ms(int minute_ms) {
        app::save_auto_lock_minutes(1);
        ui::TimerDurations d;
        d.auto_lock_minute_ms = minute_ms;
        d.clipboard_countdown_step_ms = 60000;
        use_durations(d);
    }

    ui::MainWindow* current_main() { return qobject_cast<ui::MainWindow*>(switcher->current()); }
    ui::LoginWindow* current_login() { return qobject_cast<ui::LoginWindow*>(switcher->current()); }

    std::unique_ptr<ui::WindowSwitcher> switcher;
};

TEST_F(MainLockTest, EveryKindOfInputRestartsTheTimerInAnyWindow) {
    lock_after_ms(20000);
    auto& w = open_window(/*show=*/true);
    QDialog dialog(&w);  // a dialog over the main window counts as well
    dialog.show();
    auto restarted_by = [&](QWidget* target, QEvent& event) {
        QTest::qWait(30);
        const int before = MainWindowPeer::lock_job(w).remainingTime();
        QApplication::sendEvent(target, &event);
        return MainWindowPeer::lock_job(w).remainingTime() > before;
    };
    for (QWidget* target :
         {static_cast<QWidget*>(w.search_entry()), static_cast<QWidget*>(&dialog)}) {
        const QPointF p(5, 5);
        QMouseEvent move(QEvent::MouseMove, p, target->mapToGlobal(p), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QMouseEvent press(QEvent::MouseButtonPress, p, target->mapToGlobal(p), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
        QWheelEvent wheel(p, target->mapToGlobal(p), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        EXPECT_TRUE(restarted_by(target, move));
        EXPECT_TRUE(restarted_by(target, press));
        EXPECT_TRUE(restarted_by(target, key));
        EXPECT_TRUE(restarted_by(target, wheel));
    }
    // The widgets' own handling goes on: the key reached the search field.
    EXPECT_EQ(w.search_var(), "a");
}

TEST_F(MainLockTest, ZeroMinutesNeverLocksAndANewTimeCountsFromSaving) {
    lock_after_ms(20000);
    auto& w = open_window();
    EXPECT_TRUE(MainWindowPeer::lock_job(w).isActive());
    MainWindowPeer::apply_auto_lock_minutes(w, 0);
    EXPECT_FALSE(MainWindowPeer::lock_job(w).isActive());
    EXPECT_EQ(app::load_auto_lock_minutes(), 0);
    QMouseEvent move(QEvent::MouseMove, QPointF(1, 1), QPointF(1, 1), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&w, &move);
    EXPECT_FALSE(MainWindowPeer::lock_job(w).isActive());
    MainWindowPeer::apply_auto_lock_minutes(w, 2);
    EXPECT_TRUE(MainWindowPeer::lock_job(w).isActive());
    EXPECT_GE(MainWindowPeer::lock_job(w).remainingTime(), 40000 - 50);
}

TEST_F(MainLockTest, ATimeThatCannotBeStoredIsReportedAndStillInForce) {
    lock_after_ms(20000);
    auto& w = open_window();
    // The replacement is written beside the settings file first; a folder there makes it fail.
    const std::filesystem::path blocker = app::paths().CONFIG_DIR / "config.json.tmp";
    std::filesystem::create_directories(blocker / "x");
    MainWindowPeer::apply_auto_lock_minutes(w, 0);
    std::filesystem::remove_all(blocker);  // the tests that follow in this process write settings
    EXPECT_FALSE(MainWindowPeer::lock_job(w).isActive());
    const auto errors = dialogs->of_kind(DialogCall::Kind::error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].title, QStringLiteral("エラー"));
    const QString lead = QStringLiteral("設定を保存できませんでした:\n");
    EXPECT_TRUE(errors[0].text.startsWith(lead)) << errors[0].text.toStdString();
    EXPECT_GT(errors[0].text.size(), lead.size());  // and the reason
    EXPECT_EQ(errors[0].owner.data(), static_cast<QWidget*>(&w));
}

TEST_F(MainLockTest, FiringLocksClearsTheCopiedSecretAndHandsOverToTheLoginWindow) {
    lock_after_ms(300);
    app::save_clipboard_clear_seconds(60);
    load_lists(store(), Json::array({standard_entry("web", "w", "u", "topsecret")}));
    store().save();
    switcher->show_main_window(store());
    QPointer<ui::MainWindow> main = current_main();
    ASSERT_NE(main, nullptr);
    select_row(*main, 0);
    MainWindowPeer::copy_selected_secret(*main);
    ASSERT_EQ(QGuiApplication::clipboard()->text(), "topsecret");
    auto* open_dialog = new QDialog(main);  // a dialog over the window goes with it
    open_dialog->show();
    QPointer<QDialog> dialog_ptr = open_dialog;

    ASSERT_TRUE(QTest::qWaitFor([&] { return current_login() != nullptr; }, 3000));
    EXPECT_FALSE(store().is_unlocked());
    EXPECT_TRUE(store().entries().empty());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "");
    EXPECT_TRUE(main.isNull() || !main->isVisible());
    flush_events();
    EXPECT_TRUE(main.isNull());
    EXPECT_TRUE(dialog_ptr.isNull());
    EXPECT_EQ(current_login()->mode(), ui::LoginWindow::Mode::unlock);
}

// Ctrl+L, wherever the focus is in the main window, and "🔒 今すぐロック" of the settings menu lock
// at once, exactly as the timer does: the copied secret goes, the store forgets, and the login
// window takes the place of the main window and its dialogs; the timer itself is not waited for.
TEST_F(MainLockTest, LockingAtOnceDoesWhatTheAutoLockDoes) {
    lock_after_ms(60000);
    app::save_clipboard_clear_seconds(60);
    load_lists(store(), Json::array({standard_entry("web", "w", "u", "topsecret")}));
    store().save();
    switcher->show_main_window(store());
    const auto ctrl_l_in = [](QWidget* (*target)(ui::MainWindow&)) {
        return [target](ui::MainWindow& w) {
            // The dialog just shown asks to be activated; that request lands first, then the
            // main window is made the active one again, as when the user clicks into it.
            flush_events();
            QApplication::setActiveWindow(&w);
            ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
            QWidget* t = target(w);
            t->setFocus();
            QTest::keyClick(t, Qt::Key_L, Qt::ControlModifier);
        };
    };
    const std::vector<std::pair<const char*, std::function<void(ui::MainWindow&)>>> ways = {
        {"Ctrl+L in the list", ctrl_l_in([](ui::MainWindow& w) -> QWidget* { return w.tree(); })},
        {"Ctrl+L in the search field",
         ctrl_l_in([](ui::MainWindow& w) -> QWidget* { return w.search_entry(); })},
        {"the settings menu",
         [](ui::MainWindow& w) {
             QTest::mouseClick(w.settings_button(), Qt::LeftButton);
             auto* menu = find_top_level<ui::SettingsMenuDialog>();
             ASSERT_NE(menu, nullptr);
             QPushButton* lock = menu->item_buttons().back();
             ASSERT_EQ(lock->text(), QStringLiteral("🔒 今すぐロック"));
             QTest::mouseClick(lock, Qt::LeftButton);
         }},
    };
    for (const auto& [name, lock_now] : ways) {
        SCOPED_TRACE(name);
        QPointer<ui::MainWindow> main = current_main();
        ASSERT_NE(main, nullptr);
        select_row(*main, 0);
        MainWindowPeer::copy_selected_secret(*main);
        ASSERT_EQ(QGuiApplication::clipboard()->text(), "topsecret");
        QPointer<QDialog> dialog = new QDialog(main);
        dialog->show();
        ASSERT_TRUE(MainWindowPeer::lock_job(*main).isActive());

        lock_now(*main);
        EXPECT_NE(current_login(), nullptr);
        EXPECT_FALSE(store().is_unlocked());
        EXPECT_TRUE(store().entries().empty());
        EXPECT_EQ(QGuiApplication::clipboard()->text(), "");
        flush_events();
        EXPECT_TRUE(main.isNull());
        EXPECT_TRUE(dialog.isNull());
        ASSERT_NE(current_login(), nullptr);
        EXPECT_EQ(current_login()->mode(), ui::LoginWindow::Mode::unlock);

        current_login()->pw_field()->setText(MASTER);
        LoginWindowPeer::_submit(*current_login());
        ASSERT_TRUE(store().is_unlocked());
    }
}

TEST_F(MainLockTest, LockLeavesAClipboardTheUserChangedAlone) {
    lock_after_ms(200);
    app::save_clipboard_clear_seconds(60);
    switcher->show_main_window(store());
    MainWindowPeer::copy_to_clipboard(*current_main(), "mine-to-clear", "パスワード");
    QGuiApplication::clipboard()->setText("copied elsewhere");
    ASSERT_TRUE(QTest::qWaitFor([&] { return current_login() != nullptr; }, 3000));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "copied elsewhere");
}

TEST_F(MainLockTest, TenLockAndUnlockCyclesBehaveLikeTheFirst) {
    lock_after_ms(150);
    load_lists(store(), Json::array({standard_entry("web", "w", "u", "pw")}));
    store().save();
    switcher->show_main_window(store());
    for (int cycle = 0; cycle < 10; ++cycle) {
        ASSERT_NE(current_main(), nullptr) << cycle;
        // The new window starts afresh and shows the vault.
        EXPECT_EQ(current_main()->active_cat(), "all") << cycle;
        EXPECT_EQ(current_main()->tree_model()->rowCount(), 1) << cycle;
        EXPECT_EQ(current_main()->findChildren<ui::ActivityFilter*>().size(), 1) << cycle;
        ASSERT_TRUE(QTest::qWaitFor([&] { return current_login() != nullptr; }, 3000)) << cycle;
        EXPECT_FALSE(store().is_unlocked()) << cycle;
        flush_events();
        // Exactly one top-level window of ours is alive.
        int ours = 0;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (qobject_cast<ui::MainWindow*>(top) != nullptr ||
                qobject_cast<ui::LoginWindow*>(top) != nullptr) {
                ++ours;
            }
        }
        EXPECT_EQ(ours, 1) << cycle;
        current_login()->pw_field()->setText(MASTER);
        LoginWindowPeer::_submit(*current_login());
        ASSERT_TRUE(store().is_unlocked()) << cycle;
    }
    ASSERT_NE(current_main(), nullptr);
    EXPECT_EQ(entry_text(store().entries()[0], "password"), "pw");
}

}  // namespace
}  // namespace kiv::test

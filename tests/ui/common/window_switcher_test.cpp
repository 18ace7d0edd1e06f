/*
 * Drives a WindowSwitcher with throwaway widgets and checks which window is current, what becomes
 * of the outgoing one and when the closed signal fires. Windows come from lambdas given to
 * replace, or from factories registered for the login and main windows. Deletion is checked only
 * after flush_events, through QPointers, which turn null once their object is gone.
 */
#include "ui/common/window_switcher.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QPointer>
#include <QSignalSpy>

#include "ui/unlock/unlock_test_helpers.h"

namespace kiv::ui {
namespace {

class WindowSwitcherTest : public ::testing::Test {
protected:
    void SetUp() override { test::ensure_gui_app(); }
    // Deletions still queued when a test body ends run here, not in the middle of the next test.
    void TearDown() override { test::flush_events(); }
};

TEST_F(WindowSwitcherTest, ReplaceHidesTheOldWindowWithItsDialogsAndDeletesIt) {
    WindowSwitcher s;
    QSignalSpy closed(&s, &WindowSwitcher::closed);
    QPointer<QWidget> first;
    s.replace([&] { return first = new QWidget; });
    ASSERT_TRUE(first->isVisible());
    QPointer<QDialog> dialog = new QDialog(first);
    dialog->show();

    QPointer<QWidget> second;
    s.replace([&] { return second = new QWidget; });
    // Checked before events are flushed: the visible swap must be complete when replace returns,
    // while deletion may wait for the event loop.
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(first->isVisible());
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(s.current(), second);
    test::flush_events();
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(dialog.isNull());
    EXPECT_EQ(closed.count(), 0);  // a replacement is not a close
}

TEST_F(WindowSwitcherTest, ClosingTheCurrentWindowEmitsClosed) {
    WindowSwitcher s;
    QSignalSpy closed(&s, &WindowSwitcher::closed);
    QPointer<QWidget> w;
    s.replace([&] { return w = new QWidget; });
    w->close();
    test::flush_events();
    EXPECT_TRUE(w.isNull());
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(s.current(), nullptr);
}

TEST_F(WindowSwitcherTest, WindowsAndTheirDialogsFindTheirSwitcher) {
    WindowSwitcher s;
    QWidget* w = nullptr;
    s.replace([&] { return w = new QWidget; });
    auto* dialog = new QDialog(w);
    auto* inner = new QWidget(dialog);
    EXPECT_EQ(WindowSwitcher::of(w), &s);
    EXPECT_EQ(WindowSwitcher::of(inner), &s);
    QWidget stray;
    EXPECT_EQ(WindowSwitcher::of(&stray), nullptr);
}

TEST_F(WindowSwitcherTest, HandOversUseTheFactoriesOnTheSameStore) {
    PasswordStore store;
    WindowSwitcher s;
    // No factory is registered yet, so the hand-over has nothing to build and must report false.
    EXPECT_FALSE(s.show_main_window(store));
    int logins = 0;
    s.set_login_window_factory([&](PasswordStore& st) -> QWidget* {
        EXPECT_EQ(&st, &store);
        ++logins;
        return new QWidget;
    });
    s.set_main_window_factory(
        [](PasswordStore& st) -> QWidget* { return new test::FakeMainWindow(st); });
    ASSERT_TRUE(s.show_login_window(store));
    ASSERT_TRUE(s.show_main_window(store));
    auto* main = qobject_cast<test::FakeMainWindow*>(s.current());
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->store, &store);
    ASSERT_TRUE(s.show_login_window(store));  // auto-lock hands back
    // Login, main, login again: the factory ran twice, so the second login window is built afresh,
    // not reused.
    EXPECT_EQ(logins, 2);
}

}  // namespace
}  // namespace kiv::ui

/*
 * Checks the dialog that shows a recovery code: it can be left in one way, by ticking the box and
 * then continuing, and a copied code disappears from the clipboard after a delay. Dialogs are
 * created under a parent widget that the fixture owns. Closing is deferred to the event loop, so
 * tests flush events before they look at the callback count or at whether the dialog is gone.
 * Clipboard tests shorten the delay before they copy.
 */
#include "ui/unlock/recovery_code_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "ui/clipboard/secret_clipboard.h"
#include "ui/common/timer_durations.h"
#include "ui/support/secret_marks.h"
#include "ui/unlock/recovery_code_dialog_peer.h"
#include "ui/unlock/unlock_test_helpers.h"
#include "ui/widgets/status_line.h"

namespace kiv::ui {
namespace {

constexpr const char* CODE = "ABCDE-FGHJK-LMNPQ-RSTUV";

// Dialogs made with new belong to the parent widget, so those that a test leaves open are deleted
// with it in TearDown.
class RecoveryCodeDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::ensure_gui_app();
        // The clipboard is shared by all tests in the process, and a code left by an earlier one
        // could satisfy a check here.
        QGuiApplication::clipboard()->clear();
        parent = std::make_unique<QWidget>();
        parent->resize(420, 400);
        parent->show();
    }
    void TearDown() override {
        parent.reset();
        test::flush_events();
    }
    QString clipboard() const { return QGuiApplication::clipboard()->text(); }

    std::unique_ptr<QWidget> parent;
};

TEST_F(RecoveryCodeDialogTest, ShowsTheCodeAndItsTexts) {
    auto* d = new RecoveryCodeDialog(parent.get(), CODE);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->windowTitle(), QStringLiteral("復旧コードの確認"));
    EXPECT_EQ(d->code_label()->text(), QString::fromLatin1(CODE));
    // The text cannot be selected, so it cannot be copied by hand past the button, which marks the
    // code as secret and clears it later.
    EXPECT_EQ(d->code_label()->textInteractionFlags(), Qt::NoTextInteraction);
    EXPECT_EQ(d->size(), QSize(520, 400));
    EXPECT_EQ(d->confirm_box()->text(), QStringLiteral("安全な場所に控えました"));
    EXPECT_EQ(d->continue_button()->text(), QStringLiteral("続ける"));
    EXPECT_EQ(d->copy_button()->text(), QStringLiteral("コピー"));
    EXPECT_TRUE(d->isModal());
}

TEST_F(RecoveryCodeDialogTest, ContinueIsEnabledExactlyWhileTheBoxIsTicked) {
    int closed = 0;
    auto* d = new RecoveryCodeDialog(parent.get(), CODE, [&] { ++closed; });
    EXPECT_FALSE(d->continue_button()->isEnabled());
    d->confirm_box()->click();
    EXPECT_TRUE(d->continue_button()->isEnabled());
    d->confirm_box()->click();
    EXPECT_FALSE(d->continue_button()->isEnabled());
    // Calls the step directly, past the disabled button, to show that the step checks the box
    // itself.
    test::RecoveryCodeDialogPeer::_continue(*d);  // ignored while unticked
    test::flush_events();
    EXPECT_EQ(closed, 0);
}

// The close request is refused, which close() reports as false. Return and Enter are tried again
// after the box is ticked, because only then is the continue button enabled and able to react as a
// default button.
TEST_F(RecoveryCodeDialogTest, CloseButtonEscapeAndReturnDoNothing) {
    int closed = 0;
    QPointer<RecoveryCodeDialog> d = new RecoveryCodeDialog(parent.get(), CODE, [&] { ++closed; });
    EXPECT_FALSE(d->close());
    QTest::keyClick(d, Qt::Key_Escape);
    QTest::keyClick(d, Qt::Key_Return);
    d->confirm_box()->click();
    d->confirm_box()->setFocus();
    QTest::keyClick(d->confirm_box(), Qt::Key_Return);
    QTest::keyClick(d, Qt::Key_Enter, Qt::KeypadModifier);
    test::flush_events();
    ASSERT_FALSE(d.isNull());
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(closed, 0);
}

TEST_F(RecoveryCodeDialogTest, ReturnOrEnterOnTheFocusedContinueContinues) {
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        int closed = 0;
        QPointer<RecoveryCodeDialog> d =
            new RecoveryCodeDialog(parent.get(), CODE, [&] { ++closed; });
        d->continue_button()->setFocus();
        QTest::keyClick(d->continue_button(), key);  // not yet ticked: nothing
        test::flush_events();
        ASSERT_FALSE(d.isNull());
        d->confirm_box()->click();
        // Focus is set again because a disabled button does not take it, so the earlier call had
        // no lasting effect.
        d->continue_button()->setFocus();
        QTest::keyClick(d->continue_button(), key,
                        key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        test::flush_events();
        EXPECT_TRUE(d.isNull()) << key;
        EXPECT_EQ(closed, 1) << key;
    }
}

// The callback may replace the dialog's parent, so it must run after the dialog is destroyed. The
// flag starts as false and therefore also catches a callback that never runs.
TEST_F(RecoveryCodeDialogTest, ContinueDestroysTheDialogThenCallsOnCloseOnce) {
    int closed = 0;
    bool dialog_gone_at_call = false;
    QPointer<RecoveryCodeDialog> d;
    d = new RecoveryCodeDialog(parent.get(), CODE, [&] {
        ++closed;
        dialog_gone_at_call = d.isNull();
    });
    d->confirm_box()->click();
    QTest::mouseClick(d->continue_button(), Qt::LeftButton);
    // Sent before events are flushed, while the dialog still exists; after the flush the button
    // would be gone.
    QTest::mouseClick(d->continue_button(), Qt::LeftButton);  // a second click changes nothing
    test::flush_events();
    EXPECT_TRUE(d.isNull());
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(dialog_gone_at_call);
}

// The callback is optional, and continuing without one must not try to call it.
TEST_F(RecoveryCodeDialogTest, WithoutOnCloseContinueOnlyCloses) {
    QPointer<RecoveryCodeDialog> d = new RecoveryCodeDialog(parent.get(), CODE);
    d->confirm_box()->click();
    d->continue_button()->click();
    test::flush_events();
    EXPECT_TRUE(d.isNull());
}

TEST_F(RecoveryCodeDialogTest, CopyPutsTheCodeOnTheClipboardAndClearsItLater) {
    ScopedTimerDurations fast(TimerDurations{.recovery_code_clear_ms = 100});
    auto* d = new RecoveryCodeDialog(parent.get(), CODE);
    d->copy_button()->click();
    EXPECT_EQ(clipboard(), QString::fromLatin1(CODE));
    // Marked as a secret, so clipboard managers keep it out of their history.
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    // The helper returns false when the platform lists no marks, so this cannot pass on an empty
    // list.
    EXPECT_TRUE(test::has_secret_marks(data));
    EXPECT_EQ(d->copy_status()->text(), QStringLiteral("コピーしました"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return clipboard().isEmpty(); }, 3000));
    EXPECT_EQ(d->copy_status()->text(), QStringLiteral("コピーしました"));  // the label stays
}

// With a delay of 400 ms the first press alone would clear at 400. The second press at 250 moves
// that to 650, so at 500 the code must still be there.
TEST_F(RecoveryCodeDialogTest, SecondCopyRestartsTheDelay) {
    ScopedTimerDurations slow(TimerDurations{.recovery_code_clear_ms = 400});
    auto* d = new RecoveryCodeDialog(parent.get(), CODE);
    d->copy_button()->click();
    QTest::qWait(250);
    d->copy_button()->click();
    QTest::qWait(250);  // 500 ms after the first press, 250 after the second
    EXPECT_EQ(clipboard(), QString::fromLatin1(CODE));
    EXPECT_TRUE(QTest::qWaitFor([&] { return clipboard().isEmpty(); }, 3000));
}

TEST_F(RecoveryCodeDialogTest, AnotherTextCopiedMeanwhileStays) {
    ScopedTimerDurations fast(TimerDurations{.recovery_code_clear_ms = 100});
    auto* d = new RecoveryCodeDialog(parent.get(), CODE);
    d->copy_button()->click();
    QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
    // Three times the delay, so the clearing has come due and has left the text alone because it
    // is no longer the code.
    QTest::qWait(300);
    EXPECT_EQ(clipboard(), QStringLiteral("something else"));
}

// The pending clearing must not belong to the dialog or its parent, or it would die with them and
// leave the code on the clipboard. Both are gone before the 150 ms are over, and the code still
// has to vanish.
TEST_F(RecoveryCodeDialogTest, ClearingOutlivesTheDialogAndItsParent) {
    ScopedTimerDurations fast(TimerDurations{.recovery_code_clear_ms = 150});
    int closed = 0;
    auto* d = new RecoveryCodeDialog(parent.get(), CODE, [&] { ++closed; });
    d->copy_button()->click();
    d->confirm_box()->click();
    d->continue_button()->click();
    test::flush_events();
    parent.reset();  // the login window is replaced meanwhile
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(clipboard(), QString::fromLatin1(CODE));
    EXPECT_TRUE(QTest::qWaitFor([&] { return clipboard().isEmpty(); }, 3000));
}

}  // namespace
}  // namespace kiv::ui

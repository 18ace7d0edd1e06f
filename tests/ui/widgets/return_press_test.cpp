// Return and keypad Enter on a focused button press it, in a dialog and in a plain window alike;
// Return in a field of a dialog without a default button presses none.

#include "ui/widgets/return_press.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

#include "ui/unlock/unlock_test_helpers.h"
#include "ui/widgets/flat_button.h"

namespace kiv::ui {
namespace {

// The click handlers write into this object through a raw pointer, so it must keep its address
// while the window lives; that is why it is passed around in a unique_ptr. The window owns the
// widgets as their Qt parent, and the pointers here only look at them.
struct ReturnWindow {
    std::unique_ptr<QWidget> window;
    QLineEdit* field = nullptr;
    QPushButton* flat = nullptr;
    QPushButton* plain = nullptr;  // a Qt push button given the same behaviour
    int flat_clicks = 0;
    int plain_clicks = 0;
};

std::unique_ptr<ReturnWindow> open_return_window(bool dialog) {
    auto w = std::make_unique<ReturnWindow>();
    w->window = dialog ? std::make_unique<QDialog>() : std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(w->window.get());
    w->field = new QLineEdit(w->window.get());
    layout->addWidget(w->field);
    ReturnWindow* raw = w.get();
    w->flat = make_btn(w->window.get(), QStringLiteral("続ける"), [raw] { ++raw->flat_clicks; });
    layout->addWidget(w->flat);
    w->plain = new QPushButton(QStringLiteral("👁"), w->window.get());
    // Buttons in a QDialog are auto-default unless told otherwise, and the dialog would then press
    // one for Return by itself, even from the field. With that turned off, the clicks counted here
    // are owed to press_on_return.
    w->plain->setAutoDefault(false);
    press_on_return(w->plain);
    QObject::connect(w->plain, &QPushButton::clicked, [raw] { ++raw->plain_clicks; });
    layout->addWidget(w->plain);
    w->window->show();
    return w;
}

TEST(ReturnPressTest, ReturnAndEnterPressTheFocusedButtonInDialogsAndPlainWindows) {
    test::ensure_gui_app();
    struct Case {
        bool dialog;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    // Keypad Enter arrives with KeypadModifier set, so that flag must not count as a held
    // modifier.
    for (const Case c : {Case{false, Qt::Key_Return, Qt::NoModifier},
                         Case{false, Qt::Key_Enter, Qt::KeypadModifier},
                         Case{true, Qt::Key_Return, Qt::NoModifier},
                         Case{true, Qt::Key_Enter, Qt::KeypadModifier}}) {
        SCOPED_TRACE(testing::Message() << "dialog " << c.dialog << " key " << c.key);
        auto w = open_return_window(c.dialog);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w->window.get()));
        w->flat->setFocus();
        QTest::keyClick(w->flat, c.key, c.modifiers);
        EXPECT_EQ(w->flat_clicks, 1);
        w->plain->setFocus();
        QTest::keyClick(w->plain, c.key, c.modifiers);
        EXPECT_EQ(w->plain_clicks, 1);
        EXPECT_EQ(w->flat_clicks, 1);
        // In a field Return goes to the window: no button of these is the default.
        w->field->setFocus();
        QTest::keyClick(w->field, c.key, c.modifiers);
        EXPECT_EQ(w->flat_clicks, 1);
        EXPECT_EQ(w->plain_clicks, 1);
        // A Return that accepted or rejected the dialog would have hidden it.
        if (c.dialog) {
            EXPECT_TRUE(w->window->isVisible());
        }
    }
}

TEST(ReturnPressTest, WithModifiersOrDisabledNothingIsPressed) {
    test::ensure_gui_app();
    auto w = open_return_window(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w->window.get()));
    w->flat->setFocus();
    QTest::keyClick(w->flat, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClick(w->flat, Qt::Key_Return, Qt::ControlModifier);
    // The keypad flag alone is let through in the test above; with Alt beside it the key must be
    // ignored.
    QTest::keyClick(w->flat, Qt::Key_Enter, Qt::AltModifier | Qt::KeypadModifier);
    EXPECT_EQ(w->flat_clicks, 0);
    // A held key presses once: its repeats press nothing more.
    for (const bool repeated : {false, true, true}) {
        // QTest::keyClick does not mark a press as a repeat, so the events are built by hand. Of
        // the sequence false, true, true just the first may add a click, which gives 1.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"),
                        repeated);
        QApplication::sendEvent(w->flat, &press);
    }
    EXPECT_EQ(w->flat_clicks, 1);
    w->flat->setEnabled(false);
    // Focus is given while the button is still enabled, since a disabled widget does not take it.
    w->plain->setFocus();
    w->plain->setEnabled(false);
    QTest::keyClick(w->plain, Qt::Key_Return);
    EXPECT_EQ(w->plain_clicks, 0);
}

}  // namespace
}  // namespace kiv::ui

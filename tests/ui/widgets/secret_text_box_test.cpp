// The box that shows a secret: one buffer overwritten by every text and wiped when cleared, the
// text decoded from UTF-8, read by screen readers, never selectable, copied only when offered.

#include "ui/widgets/secret_text_box.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <string>

#include "ui/unlock/unlock_test_helpers.h"

namespace kiv::test {
namespace {

// Tells whether the buffer is zero from the given index to its end. With from at length() that is
// the unused tail, with 0 the whole buffer. from must not exceed the buffer's size; when equal to
// it, the span is empty and the answer is true.
bool zero_from(const ui::SecretTextBox& box, qsizetype from) {
    const auto rest = box.buffer().subspan(static_cast<std::size_t>(from));
    return std::all_of(rest.begin(), rest.end(), [](char16_t c) { return c == 0; });
}

class SecretTextBoxTest : public ::testing::Test {
protected:
    // Qt aborts when a widget is made without an application, so this has to run before a test
    // builds its box.
    void SetUp() override { ensure_gui_app(); }
};

TEST_F(SecretTextBoxTest, EveryTextOverwritesTheOneBufferAndClearingWipesIt) {
    ui::SecretTextBox box(ui::FONT_MONO, 2, 32, nullptr);
    // Both the 30 and the 5 character text fit the 32 asked for, so the address taken here must
    // still hold after them.
    const char16_t* buffer = box.buffer().data();
    box.set_text("thirty characters of a secret!");
    EXPECT_EQ(box.text(), QStringLiteral("thirty characters of a secret!"));
    box.set_text("short");
    EXPECT_EQ(box.text(), QStringLiteral("short"));
    EXPECT_EQ(box.buffer().data(), buffer);
    EXPECT_TRUE(zero_from(box, box.length()));  // nothing of the longer text is left
    box.set_text("パスワード");
    EXPECT_EQ(box.text(), QStringLiteral("パスワード"));
    // Length is counted in UTF-16 units: five kana, though they are 15 bytes in UTF-8.
    EXPECT_EQ(box.length(), 5);
    EXPECT_TRUE(zero_from(box, box.length()));
    // Longer than the buffer: a larger one, holding the whole text and nothing else.
    const std::string long_text(100, 'x');
    box.set_text(long_text);
    EXPECT_EQ(box.text(), QString::fromStdString(long_text));
    EXPECT_TRUE(zero_from(box, box.length()));
    box.clear();
    EXPECT_TRUE(box.is_empty());
    EXPECT_TRUE(box.text().isEmpty());
    EXPECT_TRUE(zero_from(box, 0));
}

TEST_F(SecretTextBoxTest, ScreenReadersReadTheTextAndNothingIsSelectable) {
    ui::SecretTextBox box(ui::FONT_MONO, 2, 32, nullptr);
    box.setAccessibleName(QStringLiteral("生成したパスワード"));
    box.resize(300, box.sizeHint().height());
    box.show();
    box.set_text("Kasumi-tonero-42");
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&box);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("生成したパスワード"));
    EXPECT_EQ(a->text(QAccessible::Value), QStringLiteral("Kasumi-tonero-42"));
    QAccessibleTextInterface* text = a->textInterface();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->characterCount(), 16);
    EXPECT_EQ(text->text(0, 6), QStringLiteral("Kasumi"));
    // Selection is tried through the accessibility interface, with Ctrl+A and with a double click;
    // none may leave a selection.
    text->setSelection(0, 0, 6);
    box.setFocus();
    QTest::keyClick(&box, Qt::Key_A, Qt::ControlModifier);
    QTest::mouseDClick(&box, Qt::LeftButton, {}, box.rect().center());
    EXPECT_EQ(text->selectionCount(), 0);
}

TEST_F(SecretTextBoxTest, CopiesOnlyWhenOfferedAndOnlyWhenThereIsAText) {
    ui::SecretTextBox box(ui::FONT_MONO, 2, 32, nullptr);
    box.resize(300, box.sizeHint().height());
    box.show();
    box.activateWindow();
    // In an inactive window the shortcut might not fire at all, and the zero count below would
    // prove nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
    box.setFocus();
    QSignalSpy copies(&box, &ui::SecretTextBox::copy_requested);
    box.set_text("secret");
    QTest::keyClick(&box, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(copies.count(), 0);
    EXPECT_EQ(box.contextMenuPolicy(), Qt::NoContextMenu);
    box.offer_copy(true);
    QTest::keyClick(&box, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(copies.count(), 1);
    // With this policy Qt builds the context menu from the widget's actions, so the list checked
    // next is the whole menu.
    EXPECT_EQ(box.contextMenuPolicy(), Qt::ActionsContextMenu);
    EXPECT_EQ(box.actions(), QList<QAction*>{box.copy_action()});
    box.clear();
    // Copying is still offered, but the box is empty: the count stays at 1.
    QTest::keyClick(&box, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(copies.count(), 1);
}

}  // namespace
}  // namespace kiv::test

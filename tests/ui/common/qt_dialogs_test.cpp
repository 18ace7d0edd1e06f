// The production dialogs behind the dialog seam, driven while they are open: the masked prompt
// lets an input method compose and takes a text of any length, the clear-text prompt keeps a long
// text, a yes/no question shows the icon it is asked with, and a choice box answers the button
// clicked.

#include "ui/common/qt_dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFontInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "ui/common/masked_prompt_dialog.h"
#include "ui/common/qt_text.h"
#include "ui/style/fonts.h"
#include "ui/style/masked_field.h"
#include "ui/style/style_entry.h"
#include "ui/support/input_fields.h"
#include "ui/unlock/unlock_test_helpers.h"

namespace kiv::test {
namespace {

// Calls `act` with the application's modal dialog of type T as soon as one is open; a dialog of
// another type is rejected, so a test never hangs on an unexpected box.
template <typename T>
void when_open(std::function<void(T*)> act) {
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible()) return;
        poll->stop();
        poll->deleteLater();
        if (auto* dialog = qobject_cast<T*>(modal)) {
            act(dialog);
        } else {
            ADD_FAILURE() << "unexpected dialog " << modal->metaObject()->className();
            if (auto* other = qobject_cast<QDialog*>(modal)) other->reject();
        }
    });
    poll->start();
}

class QtDialogsTest : public ::testing::Test {
protected:
    void SetUp() override { ensure_gui_app(); }
    ui::QtDialogs dialogs;
};

TEST_F(QtDialogsTest, MaskedPromptComposesAndTakesAnyLength) {
    const QString phrase = QStringLiteral("さくらもちとあおいうみ2024");
    const QString long_tail(LONG_TEXT_LENGTH, QLatin1Char('x'));
    when_open<ui::MaskedPromptDialog>([&](ui::MaskedPromptDialog* d) {
        auto* field = d->findChild<QLineEdit*>();
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(check_fields_of(field, QStringLiteral("prompt")), 1);
        EXPECT_TRUE(compose_into(field, phrase));
        field->insert(long_tail);
        d->accept();
    });
    const std::optional<Secret> typed =
        dialogs.ask_masked(nullptr, QStringLiteral("t"), QStringLiteral("p"));
    ASSERT_TRUE(typed.has_value());
    EXPECT_TRUE(typed->view() == ui::utf8(phrase + long_tail));
}

// Once shown, the masked prompt's field is the login window's kind of field: masked with "●", in
// the fields' own look and face (the platform's look for it showed no mask under Wine); Escape
// cancels it.
TEST_F(QtDialogsTest, MaskedPromptShowsTheMaskedFieldOfThePasswordFields) {
    const std::unique_ptr<QLineEdit> login_field(
        ui::make_masked_field(nullptr, QStringLiteral("マスターパスワード")));
    bool looked = false;
    when_open<ui::MaskedPromptDialog>([&](ui::MaskedPromptDialog* d) {
        looked = true;
        EXPECT_EQ(d->windowTitle(), QStringLiteral("題"));
        EXPECT_EQ(d->text_label()->text(), QStringLiteral("文"));
        QLineEdit* field = d->field();
        ASSERT_NE(field, nullptr);
        EXPECT_TRUE(field->isVisible());
        EXPECT_TRUE(field->hasFocus());
        EXPECT_NE(qobject_cast<ui::MaskedField*>(field), nullptr);
        EXPECT_EQ(field->echoMode(), QLineEdit::Password);
        EXPECT_EQ(field->styleSheet(), login_field->styleSheet());
        EXPECT_EQ(field->font(), login_field->font());
        QTest::keyClicks(field, QStringLiteral("abc"));
        EXPECT_EQ(field->displayText(), QString(3, QChar(ui::PASSWORD_MASK)));
        QTest::keyClick(field, Qt::Key_Escape);
    });
    EXPECT_FALSE(dialogs.ask_masked(nullptr, QStringLiteral("題"), QStringLiteral("文")));
    EXPECT_TRUE(looked);
}

TEST_F(QtDialogsTest, ClearTextPromptKeepsALongInitialText) {
    const QString initial(LONG_TEXT_LENGTH, QLatin1Char('c'));
    when_open<QInputDialog>([](QInputDialog* d) { d->accept(); });
    const std::optional<QString> typed =
        dialogs.ask_text(nullptr, QStringLiteral("t"), QStringLiteral("p"), initial);
    ASSERT_TRUE(typed.has_value());
    EXPECT_EQ(typed->size(), initial.size());
}

TEST_F(QtDialogsTest, YesNoQuestionShowsTheIconItIsAskedWith) {
    struct Case {
        std::optional<ui::QuestionIcon> asked;  // nothing: the default
        QMessageBox::Icon shown;
    };
    const std::vector<Case> cases{{std::nullopt, QMessageBox::Question},
                                  {ui::QuestionIcon::question, QMessageBox::Question},
                                  {ui::QuestionIcon::warning, QMessageBox::Warning}};
    for (const auto& c : cases) {
        std::optional<QMessageBox::Icon> seen;
        when_open<QMessageBox>([&](QMessageBox* box) {
            seen = box->icon();
            box->button(QMessageBox::Yes)->click();
        });
        ui::Dialogs& seam = dialogs;
        const bool yes =
            c.asked
                ? seam.ask_yes_no(nullptr, QStringLiteral("確認"), QStringLiteral("?"), *c.asked)
                : seam.ask_yes_no(nullptr, QStringLiteral("確認"), QStringLiteral("?"));
        EXPECT_TRUE(yes);
        EXPECT_EQ(seen, c.shown);
    }
}

// With the application font the program installs at start (the test application has it too), a
// box's text and buttons show the interface's face (the one a label styled by the windows resolves
// to), not the platform's default dialog face.
TEST_F(QtDialogsTest, BoxesShowTheInterfaceFace) {
    const QString face = QFontInfo(ui::font(ui::FONT_S)).family();
    QString text_face, button_face;
    when_open<QMessageBox>([&](QMessageBox* box) {
        if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
            text_face = QFontInfo(label->font()).family();
        button_face = QFontInfo(box->button(QMessageBox::Ok)->font()).family();
        box->button(QMessageBox::Ok)->click();
    });
    dialogs.info(nullptr, QStringLiteral("お知らせ"), QStringLiteral("保存しました。"));
    EXPECT_EQ(text_face, face);
    EXPECT_EQ(button_face, face);
}

// Qt breaks the lines of boxes and prompts itself: each shows its text with a number and the
// word that counts it joined by a no-break space, everything else as given.
TEST_F(QtDialogsTest, BoxesAndPromptsKeepANumberWithItsCounter) {
    const QString text =
        QStringLiteral("インポートが完了しました\n（新規 1 件、スキップ 20 件）\nPIN 1234 ok");
    const QString shown = QStringLiteral(
        "インポートが完了しました\n（新規 1\u00a0件、スキップ 20\u00a0件）\nPIN 1234 ok");
    ui::Dialogs& seam = dialogs;
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"info", [&] { seam.info(nullptr, QStringLiteral("完了"), text); }},
        {"error", [&] { seam.error(nullptr, QStringLiteral("エラー"), text); }},
        {"yes/no", [&] { seam.ask_yes_no(nullptr, QStringLiteral("確認"), text); }},
        {"yes/no/cancel", [&] { seam.ask_yes_no_cancel(nullptr, QStringLiteral("確認"), text); }},
        {"choice",
         [&] {
             seam.ask_choice(nullptr, QStringLiteral("確認"), text, {"A", "B"}, 1);
         }},
    };
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        QString seen;
        when_open<QMessageBox>([&](QMessageBox* box) {
            seen = box->text();
            box->reject();
        });
        call();
        EXPECT_EQ(seen, shown);
    }
    QString label;
    when_open<ui::MaskedPromptDialog>([&](ui::MaskedPromptDialog* d) {
        label = d->text_label()->text();
        d->reject();
    });
    seam.ask_masked(nullptr, QStringLiteral("t"), text);
    EXPECT_EQ(label, shown);
}

// The buttons in the order given, named by their texts; the one clicked answers, closing the box
// answers the escape button.
TEST_F(QtDialogsTest, ChoiceBoxShowsItsButtonsInOrderAndAnswersTheOneClicked) {
    const std::vector<QString> labels{"取り込む", "このパソコンの内容を残す", "キャンセル"};
    for (const int click : {0, 1, -1}) {
        SCOPED_TRACE(click);
        std::vector<QString> shown;
        when_open<QMessageBox>([&](QMessageBox* box) {
            for (QAbstractButton* b : box->buttons()) {
                shown.push_back(b->text());
                EXPECT_EQ(b->accessibleName(), b->text());
            }
            if (click < 0) {
                box->reject();  // Esc, or the window's close button
            } else {
                box->buttons().at(click)->click();
            }
        });
        const int answer =
            dialogs.ask_choice(nullptr, QStringLiteral("確認"), QStringLiteral("?"), labels, 2);
        EXPECT_EQ(shown, labels);
        EXPECT_EQ(answer, click < 0 ? 2 : click);
    }
}

TEST_F(QtDialogsTest, InfoWithCheckShowsItsTickBoxAndAnswersItsState) {
    for (const bool untick : {false, true}) {
        SCOPED_TRACE(untick);
        QString text;
        QString tick_text;
        bool came_up_ticked = false;
        when_open<QMessageBox>([&](QMessageBox* box) {
            text = box->text();
            ASSERT_NE(box->checkBox(), nullptr);
            tick_text = box->checkBox()->text();
            came_up_ticked = box->checkBox()->isChecked();
            if (untick) box->checkBox()->click();
            box->accept();
        });
        const bool answer = dialogs.info_with_check(nullptr, QStringLiteral("完了"),
                                                    QStringLiteral("取り込みました"),
                                                    QStringLiteral("元のCSVファイルを削除する"),
                                                    /*checked=*/true);
        EXPECT_EQ(text, QStringLiteral("取り込みました"));
        EXPECT_EQ(tick_text, QStringLiteral("元のCSVファイルを削除する"));
        EXPECT_TRUE(came_up_ticked);
        EXPECT_EQ(answer, !untick);
    }
}

}  // namespace
}  // namespace kiv::test

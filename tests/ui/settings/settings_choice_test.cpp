// The two timed settings: one dialog, two configurations.

#include <gtest/gtest.h>

#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <optional>
#include <ostream>
#include <vector>

#include "ui/settings/auto_lock_settings_dialog.h"
#include "ui/settings/choice_settings_dialog_peer.h"
#include "ui/settings/clipboard_clear_settings_dialog.h"
#include "ui/settings/settings_test_helpers.h"
#include "ui/style/palette.h"

namespace kiv::ui {
namespace {

using test::SettingsFixture;

// Puts the auto-lock and the clipboard dialog through the same tests, once for each Variant
// record. The record holds the expected texts and numbers, and open() picks the dialog class from
// it and passes a callback that collects values in saved. A button counts as selected when it
// carries both the accessible description and the accent colour, so the selection is read from
// what the user meets. Deletion of the dialog is seen through a QPointer after flush_events().
bool looks_chosen(const QPushButton* b) {
    return b->accessibleDescription() == QStringLiteral("選択中") &&
           b->styleSheet().contains(QString::fromLatin1(ACCENT));
}

// labels and values run in parallel: index 2 of the auto-lock record pairs "5分" with 5. The "off"
// choice has the value 0 and comes last, which the click test relies on.
struct Variant {
    // Also becomes the end of the test name, so it may hold only letters, digits and underscores.
    const char* name;
    bool auto_lock;
    QString title;
    QString heading;
    QString explanation;
    std::vector<QString> labels;
    std::vector<int> values;
    int default_value;  // the settings file's default
    QString default_label;
};

// Test listings show the dialog's name rather than the bytes of the record.
void PrintTo(const Variant& v, std::ostream* os) {
    *os << v.name;
}

// Built at the first call and then shared. default_label must be the label of default_value: 10
// sits at index 3, where the label is "10分".
const std::vector<Variant>& variants() {
    static const std::vector<Variant> v = {
        {"auto_lock",
         true,
         QStringLiteral("自動ロック設定"),
         QStringLiteral("⏱ 自動ロック"),
         QStringLiteral("操作がない状態が続いたら、自動的にロック画面に\n"
                        "戻すまでの時間を選んでください。"),
         {QStringLiteral("1分"), QStringLiteral("3分"), QStringLiteral("5分"),
          QStringLiteral("10分"), QStringLiteral("30分"), QStringLiteral("ロックしない")},
         {1, 3, 5, 10, 30, 0},
         10,
         QStringLiteral("10分")},
        {"clipboard",
         false,
         QStringLiteral("クリップボード自動消去設定"),
         QStringLiteral("📋 クリップボード自動消去"),
         QStringLiteral("コピーしたパスワードなどを、何秒後に自動で\n"
                        "クリップボードから消すかを選んでください。"),
         {QStringLiteral("30秒"), QStringLiteral("60秒"), QStringLiteral("180秒"),
          QStringLiteral("消さない")},
         {30, 60, 180, 0},
         60,
         QStringLiteral("60秒")},
    };
    return v;
}

class ChoiceSettingsTest : public SettingsFixture, public ::testing::WithParamInterface<Variant> {
protected:
    // current need not be one of the choices; one test passes 7.
    ChoiceSettingsDialog* open(int current) {
        const Variant& v = GetParam();
        auto on_save = [this](int value) { saved.push_back(value); };
        ChoiceSettingsDialog* d = nullptr;
        if (v.auto_lock) {
            d = new AutoLockSettingsDialog(parent.get(), current, on_save);
        } else {
            d = new ClipboardClearSettingsDialog(parent.get(), current, on_save);
        }
        dialog = d;
        return d;
    }
    // Walks CHOICES() to get the order on screen, because option_btns() is looked up by value.
    // at() throws if a choice has no button.
    std::vector<QPushButton*> choice_buttons() const {
        std::vector<QPushButton*> out;
        for (const auto& [label, value] : dialog->CHOICES()) {
            out.push_back(dialog->option_btns().at(value));
        }
        return out;
    }
    // A list and not a single label, so that no selection and a double selection both show up.
    std::vector<QString> chosen_labels() const {
        std::vector<QString> out;
        for (QPushButton* b : choice_buttons()) {
            if (looks_chosen(b)) out.push_back(b->text());
        }
        return out;
    }

    QPointer<ChoiceSettingsDialog> dialog;
    // Holds one entry per callback, so a value saved twice or not at all is noticed.
    std::vector<int> saved;
};

TEST_P(ChoiceSettingsTest, TextsAndChoicesInOrder) {
    const Variant& v = GetParam();
    ChoiceSettingsDialog* d = open(v.default_value);
    EXPECT_EQ(d->windowTitle(), v.title);
    EXPECT_TRUE(d->isModal());
    EXPECT_TRUE(has_label(d, v.heading));
    EXPECT_TRUE(has_label(d, v.explanation));
    std::vector<QString> labels;
    std::vector<int> values;
    for (const auto& [label, value] : d->CHOICES()) {
        labels.push_back(label);
        values.push_back(value);
    }
    EXPECT_EQ(labels, v.labels);
    EXPECT_EQ(values, v.values);
    std::vector<QString> shown;
    for (QPushButton* b : choice_buttons())
        shown.push_back(b->text());
    EXPECT_EQ(shown, v.labels);
    EXPECT_EQ(d->save_button()->text(), QStringLiteral("保存する"));
    EXPECT_EQ(d->width(), 380);
    EXPECT_FALSE(d->isSizeGripEnabled());
}

TEST_P(ChoiceSettingsTest, TheDefaultValueIsSelectedWhenTheDialogOpens) {
    open(GetParam().default_value);
    EXPECT_EQ(chosen_labels(), std::vector<QString>{GetParam().default_label});
}

TEST_P(ChoiceSettingsTest, OnlyTheLastClickedChoiceIsSelectedAndSaved) {
    const Variant& v = GetParam();
    open(v.default_value);
    const auto buttons = choice_buttons();
    // The first of two clicks on different buttons; its mark has to vanish when the second is
    // clicked.
    QTest::mouseClick(buttons.front(), Qt::LeftButton);
    QTest::mouseClick(buttons.back(), Qt::LeftButton);  // the "off" choice
    EXPECT_EQ(chosen_labels(), std::vector<QString>{v.labels.back()});
    EXPECT_EQ(dialog->choice_var(), 0);
    QTest::mouseClick(dialog->save_button(), Qt::LeftButton);
    EXPECT_EQ(saved, std::vector<int>{0});
    test::flush_events();
    EXPECT_TRUE(dialog.isNull());
}

TEST_P(ChoiceSettingsTest, TheCloseButtonDiscardsTheChoice) {
    open(GetParam().default_value);
    // Selects 1 or 30 where the default is 10 or 60, so a save on closing would leave an entry in
    // saved.
    QTest::mouseClick(choice_buttons().front(), Qt::LeftButton);
    dialog->close();
    test::flush_events();
    EXPECT_TRUE(dialog.isNull());
    EXPECT_TRUE(saved.empty());
}

TEST_P(ChoiceSettingsTest, AValueThatIsNotAChoiceSelectsNothingAndIsSavedBackUnchanged) {
    // 7 is in neither list of values, so no button can match it.
    open(7);
    EXPECT_TRUE(chosen_labels().empty());
    // Saves without a click on a choice, so the 7 passed to open() has to come back as it is and
    // not be replaced by a default.
    test::ChoiceSettingsDialogPeer::_save(*dialog);
    EXPECT_EQ(saved, std::vector<int>{7});
}

// The record's name ends the test name, as in
// BothDialogs/ChoiceSettingsTest.TextsAndChoicesInOrder/clipboard.
INSTANTIATE_TEST_SUITE_P(BothDialogs, ChoiceSettingsTest, ::testing::ValuesIn(variants()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kiv::ui

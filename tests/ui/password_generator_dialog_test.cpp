// The password generator behind the entry dialog's "生成": its place on the password row, the
// result and its strength, "使う" / "再生成" / "キャンセル" / Escape, and the options it remembers
// in the settings file (never the passwords).

#include "ui/entry/password_generator_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <fstream>
#include <sstream>

#include "app/config.h"
#include "app/generator_settings.h"
#include "app/paths.h"
#include "ui/entry/field_set_form.h"
#include "ui/entry_dialog_test_helpers.h"
#include "ui/style/choice_buttons.h"
#include "ui/style/palette.h"
#include "vault/password_checkup.h"

namespace kiv::test {
namespace {

ui::PasswordGeneratorDialog* open_generator() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* g = qobject_cast<ui::PasswordGeneratorDialog*>(w); g && g->isVisible()) return g;
    }
    return nullptr;
}

std::string settings_text() {
    std::ifstream in(app::paths().CONFIG_FILE, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class PasswordGeneratorTest : public EntryDialogFixture {
protected:
    ui::PasswordGeneratorDialog* click_generate() {
        QPushButton* b = dlg->field_form()->generate_button();
        EXPECT_NE(b, nullptr);
        if (b == nullptr) return nullptr;
        QTest::mouseClick(b, Qt::LeftButton);
        flush_events();
        return open_generator();
    }
};

TEST_F(PasswordGeneratorTest, GenerateSitsAfterCopyOnThePasswordRowOnly) {
    open_dialog();
    ui::FieldSetForm* form = dlg->field_form();
    QPushButton* gen = form->generate_button();
    ASSERT_NE(gen, nullptr);
    EXPECT_EQ(gen->text(), QStringLiteral("生成"));
    EXPECT_TRUE(gen->isVisible());
    EXPECT_EQ(gen->styleSheet(), form->copy_button()->styleSheet());
    EXPECT_EQ(gen->font(), form->copy_button()->font());
    EXPECT_GT(gen->mapTo(dlg, QPoint()).x(), form->copy_button()->mapTo(dlg, QPoint()).x());
    EXPECT_EQ(gen->mapTo(dlg, QPoint()).y(), form->copy_button()->mapTo(dlg, QPoint()).y());
    click_chip("card");
    EXPECT_EQ(dlg->field_form()->generate_button(), nullptr);  // not beside the CSC
}

TEST_F(PasswordGeneratorTest, UseFillsThePasswordFieldMaskedAndCloses) {
    open_dialog();
    type("password", QStringLiteral("old"));
    ui::PasswordGeneratorDialog* g = click_generate();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->windowTitle(), QStringLiteral("パスワードを生成"));
    EXPECT_TRUE(g->isModal());
    const QString first = g->result_field()->text();
    EXPECT_EQ(first.size(), 20);
    EXPECT_EQ(g->result_field()->font().family(), QStringLiteral("Consolas"));
    QTest::mouseClick(g->regenerate_button(), Qt::LeftButton);
    const QString second = g->result_field()->text();
    EXPECT_EQ(second.size(), 20);
    EXPECT_NE(second, first);
    QPointer<ui::PasswordGeneratorDialog> alive(g);
    QTest::mouseClick(g->use_button(), Qt::LeftButton);
    flush_events();
    EXPECT_TRUE(alive.isNull() || !alive->isVisible());
    EXPECT_EQ(text_of("password"), second);
    EXPECT_EQ(dlg->field_form()->secret_field()->echoMode(), QLineEdit::Password);
}

TEST_F(PasswordGeneratorTest, CancelAndEscapeLeaveThePasswordAlone) {
    open_dialog();
    type("password", QStringLiteral("keep me"));
    for (bool escape : {false, true}) {
        ui::PasswordGeneratorDialog* g = click_generate();
        ASSERT_NE(g, nullptr) << escape;
        if (escape) {
            QTest::keyClick(g, Qt::Key_Escape);
        } else {
            QTest::mouseClick(g->cancel_button(), Qt::LeftButton);
        }
        flush_events();
        EXPECT_EQ(open_generator(), nullptr) << escape;
        EXPECT_EQ(text_of("password"), QStringLiteral("keep me")) << escape;
    }
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(dlg->isVisible());
}

TEST_F(PasswordGeneratorTest, StrengthInBitsWithTheMetersColours) {
    open_dialog();
    ui::PasswordGeneratorDialog* g = click_generate();
    ASSERT_NE(g, nullptr);
    struct Case {
        int length;
        bool upper, lower, digits, symbols;
        const char* text;
        const char* colour;
    };
    const Case cases[] = {
        {8, false, false, true, false, "26 ビット（弱い）・点検で弱いと判定されます", ui::DANGER},
        {12, true, true, true, false, "71 ビット（普通）", ui::STRENGTH_MEDIUM},
        {20, true, true, true, true, "130 ビット（強い）", ui::STRENGTH_STRONG},
    };
    for (const auto& c : cases) {
        // Turn the wanted classes on first, so that the last one is never switched off.
        const bool want[] = {c.upper, c.lower, c.digits, c.symbols};
        for (int i = 0; i < 4; ++i)
            if (want[i]) g->class_box(i)->setChecked(true);
        for (int i = 0; i < 4; ++i)
            if (!want[i]) g->class_box(i)->setChecked(false);
        g->length_box()->setValue(c.length);
        EXPECT_EQ(g->strength_label()->text(), QString::fromUtf8(c.text)) << c.text;
        EXPECT_TRUE(g->strength_label()->styleSheet().contains(QString::fromLatin1(c.colour)))
            << c.text;
        EXPECT_TRUE(g->strength_bar()->styleSheet().contains(QString::fromLatin1(c.colour)))
            << c.text;
        EXPECT_EQ(g->result_field()->text().size(), c.length) << c.text;
    }
    // The last class chosen cannot be switched off.
    for (int i = 0; i < 3; ++i)
        g->class_box(i)->setChecked(false);
    g->class_box(3)->setChecked(false);
    EXPECT_TRUE(g->class_box(3)->isChecked());
    g->close();
}

// The generator and the check-up agree: whatever the settings, the password shown either passes
// the check-up or its strength line says the check-up will call it weak (and only then).
TEST_F(PasswordGeneratorTest, EveryOutputPassesTheCheckUpOrIsWarnedAbout) {
    open_dialog();
    ui::PasswordGeneratorDialog* g = click_generate();
    ASSERT_NE(g, nullptr);
    const QString warning = QStringLiteral("点検で弱いと判定されます");
    int warned = 0, passed = 0;
    const auto check = [&](const std::string& setting) {
        for (int i = 0; i < 3; ++i) {
            if (i > 0) QTest::mouseClick(g->regenerate_button(), Qt::LeftButton);
            const std::string shown = g->result_field()->text().toStdString();
            const bool flagged = checkup::weakness(shown).has_value();
            EXPECT_EQ(g->strength_label()->text().contains(warning), flagged)
                << setting << ": " << shown << " / " << g->strength_label()->text().toStdString();
            (flagged ? warned : passed) += 1;
        }
    };
    ASSERT_EQ(g->mode_buttons()->chosen(), 0);
    for (unsigned classes = 1; classes < 16; ++classes) {
        for (int i = 0; i < 4; ++i)
            if (classes & (1u << i)) g->class_box(i)->setChecked(true);
        for (int i = 0; i < 4; ++i)
            if (!(classes & (1u << i))) g->class_box(i)->setChecked(false);
        for (bool ambiguous : {false, true}) {
            g->ambiguous_box()->setChecked(ambiguous);
            for (int length : {8, 9, 10, 11, 12, 13, 14, 16, 19, 20, 21, 24, 32, 64, 128}) {
                g->length_box()->setValue(length);
                check("classes " + std::to_string(classes) + " ambiguous " +
                      std::to_string(ambiguous) + " length " + std::to_string(length));
            }
        }
    }
    QTest::mouseClick(g->mode_buttons()->button(1), Qt::LeftButton);
    for (int words = g->words_box()->minimum(); words <= g->words_box()->maximum(); ++words) {
        g->words_box()->setValue(words);
        for (int sep = 0; sep < g->separator_box()->count(); ++sep) {
            g->separator_box()->setCurrentIndex(sep);
            for (bool capital : {false, true}) {
                g->capital_box()->setChecked(capital);
                check("words " + std::to_string(words) + " separator " + std::to_string(sep) +
                      " capital " + std::to_string(capital));
            }
        }
    }
    // Both outcomes were seen: short passwords of few classes are warned about.
    EXPECT_GT(warned, 0);
    EXPECT_GT(passed, 0);
    EXPECT_TRUE(g->strength_label()->toolTip().contains(QStringLiteral("64 ビット未満")));
    g->close();
    // The options it remembered are not the next test's.
    app::_save_config(Json{{app::GENERATOR_KEY, nullptr}});
}

TEST_F(PasswordGeneratorTest, OptionsAreRememberedButPasswordsNever) {
    app::_save_config(Json::parse(R"({"someone_elses_key": [1, 2]})"));
    open_dialog();
    ui::PasswordGeneratorDialog* g = click_generate();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->mode_buttons()->chosen(), 0);
    QTest::mouseClick(g->mode_buttons()->button(1), Qt::LeftButton);
    g->words_box()->setValue(7);
    g->separator_box()->setCurrentIndex(2);  // "."
    const QString phrase = g->result_field()->text();
    EXPECT_EQ(phrase.count(QLatin1Char('.')), 6) << phrase.toStdString();
    QTest::mouseClick(g->use_button(), Qt::LeftButton);
    flush_events();
    const std::string file = settings_text();
    EXPECT_EQ(file.find(phrase.toStdString()), std::string::npos);
    EXPECT_NE(file.find("someone_elses_key"), std::string::npos) << file;
    const Json saved = app::_load_config();
    ASSERT_TRUE(saved.contains("password_generator")) << file;
    EXPECT_EQ(saved["password_generator"]["mode"], "passphrase");
    EXPECT_EQ(saved["password_generator"]["words"], 7);
    EXPECT_EQ(saved["password_generator"]["separator"], ".");

    g = click_generate();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->mode_buttons()->chosen(), 1);
    EXPECT_EQ(g->words_box()->value(), 7);
    EXPECT_EQ(g->separator_box()->currentIndex(), 2);
    EXPECT_EQ(g->result_field()->text().count(QLatin1Char('.')), 6);
    g->close();
}

}  // namespace
}  // namespace kiv::test

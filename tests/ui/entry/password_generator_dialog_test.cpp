// The password generator behind the entry dialog's "生成": its place on the password row, the
// result and its strength, "使う" / "再生成" / "キャンセル" / Escape and Return, copies of the
// result, its one buffer, its labels and layout, and the options it remembers in the settings
// file (never the passwords).

#include "ui/entry/password_generator_dialog.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <fstream>
#include <sstream>

#include "app/config.h"
#include "app/generator_settings.h"
#include "app/paths.h"
#include "ui/entry/entry_dialog_test_helpers.h"
#include "ui/entry/field_set_form.h"
#include "ui/style/palette.h"
#include "ui/support/secret_marks.h"
#include "ui/widgets/choice_buttons.h"
#include "ui/widgets/combo_width.h"
#include "ui/widgets/secret_text_box.h"
#include "vault/passwords/password_checkup.h"

namespace kiv::test {
namespace {

// The tests drive the real generator through clicks and key presses, then read back its widgets,
// the clipboard and the settings file. A test usually opens the entry dialog, calls
// click_generate() and works on the pointer that open_generator() finds among the visible
// top-level windows. Set-up saves default options first, because a generator starts from what was
// last saved and would otherwise depend on the test before. The free helpers imitate a right-click
// and the usual ways of selecting text, so that the copy tests can show what leaves the result
// box.
ui::PasswordGeneratorDialog* open_generator() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // Visibility matters: a dialog that has been closed but not yet deleted is still a
        // top-level widget and must not count as open.
        if (auto* g = qobject_cast<ui::PasswordGeneratorDialog*>(w); g && g->isVisible()) return g;
    }
    return nullptr;
}

// Reads the raw bytes rather than parsed JSON, so a search finds a password wherever it might have
// been written, under any key. A file that cannot be opened gives an empty string.
std::string settings_text() {
    std::ifstream in(app::paths().CONFIG_FILE, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Opens the context menu of `w` as a right-click does; returns the texts of its entries and
// chooses the one that is `choose` (if any).
QStringList context_menu(QWidget* w, const QString& choose = QString()) {
    QStringList texts;
    // The timer is queued before the event is sent, because a menu that runs its own event loop
    // would hold up sendEvent() until it is closed. The lambda refers to the locals `texts` and
    // `choose`, so it has to run before this function returns.
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // With no popup open the list stays empty, which a caller can compare or loop over like
        // any other result.
        if (menu == nullptr) return;
        QAction* chosen = nullptr;
        for (QAction* a : menu->actions()) {
            if (a->isSeparator()) continue;
            texts << a->text();
            if (!choose.isEmpty() && a->text() == choose) chosen = a;
        }
        // The menu is closed before the action runs, so the action works with no popup in the way.
        // `chosen` is used after close(), which requires the menu's actions to outlive that call.
        menu->close();
        if (chosen != nullptr) chosen->trigger();
    });
    const QPoint at = w->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, w->mapToGlobal(at));
    QApplication::sendEvent(w, &event);
    flush_events();
    return texts;
}

// The mouse and keys that select text in a text field.
void try_to_select(QWidget* w) {
    w->setFocus();
    // Four ways to select: double click, drag, Ctrl+A and Shift+End. The drag runs at half height
    // from 4 pixels inside the left edge to 4 inside the right, so in a box 300 wide and 40 high
    // it goes from (4, 20) to (296, 20).
    QTest::mouseDClick(w, Qt::LeftButton, {}, w->rect().center());
    QTest::mousePress(w, Qt::LeftButton, {}, QPoint(4, w->height() / 2));
    QTest::mouseMove(w, QPoint(w->width() - 4, w->height() / 2));
    QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(w->width() - 4, w->height() / 2));
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(w, Qt::Key_End, Qt::ShiftModifier);
}

// What assistive technology (and with it the primary selection) sees selected in `w`.
int selections_of(QWidget* w) {
    // The interface belongs to Qt and is not deleted here. A result of 0 means either that nothing
    // is selected or that the widget exposes no text to assistive technology.
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    if (a == nullptr || a->textInterface() == nullptr) return 0;
    return a->textInterface()->selectionCount();
}

// Adds to the entry dialog fixture a known starting point for the generator's options and one way
// to open it as a user does.
class PasswordGeneratorTest : public EntryDialogFixture {
protected:
    void SetUp() override {
        EntryDialogFixture::SetUp();
        app::save_generator_options(GeneratorOptions{});  // a test before may have changed them
    }

    // Returns null when the row has no generate button or no generator became visible, so callers
    // assert on the result before using it. EXPECT is used here because ASSERT needs a function
    // returning void. The click has to return while the dialog is open, or the test could not go
    // on to operate it.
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
    // Both positions are mapped into the entry dialog's coordinates, so the comparison holds even
    // if the two buttons have different parents. A greater x with an equal y means to the right on
    // the same row.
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
    // 20 is the length under the default options that SetUp() saved.
    EXPECT_EQ(first.size(), 20);
    EXPECT_EQ(g->result_field()->font().family(), QStringLiteral("Consolas"));
    QTest::mouseClick(g->regenerate_button(), Qt::LeftButton);
    const QString second = g->result_field()->text();
    EXPECT_EQ(second.size(), 20);
    // Two random draws of 20 characters could in theory be equal, but the chance is too small to
    // matter.
    EXPECT_NE(second, first);
    // The dialog may be deleted once it closes. QPointer turns null in that case, so the check
    // after the click can accept either a deleted or a hidden dialog without touching freed
    // memory.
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
    // The first pass uses the cancel button and the second Escape. The streamed flag tells which
    // of them failed.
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
    // Escape must close only the generator and not reach the entry dialog behind it.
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
    // The bits are shown rounded down. Eight digits give 8 × log2(10) = 26.6, shown as 26, and
    // twelve characters from the 62 letters and digits give 12 × log2(62) = 71.5, shown as 71. The
    // three rows cover each of the three strength words and its colour.
    const Case cases[] = {
        {8, false, false, true, false, "26 ビット（弱い）・点検で弱いと判定されます", ui::DANGER},
        {12, true, true, true, false, "71 ビット（普通）", ui::STRENGTH_MEDIUM},
        {20, true, true, true, true, "130 ビット（強い）", ui::STRENGTH_STRONG},
    };
    for (const auto& c : cases) {
        // Turn the wanted classes on first, so that the last one is never switched off.
        const bool want[] = {c.upper, c.lower, c.digits, c.symbols};
        // The box index follows the order of `want`: 0 upper case, 1 lower case, 2 digits, 3
        // symbols.
        for (int i = 0; i < 4; ++i)
            if (want[i]) g->class_box(i)->setChecked(true);
        for (int i = 0; i < 4; ++i)
            if (!want[i]) g->class_box(i)->setChecked(false);
        // Changing a setting is enough to draw a new result. Nothing presses the regenerate button
        // here, yet the text must have the new length.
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
    // The last case left all four classes on and the loop above cleared the first three, so this
    // is the only one left. The box must go back to checked.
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
    // Tests three passwords for each setting: the one already shown, then two fresh draws. Several
    // are needed because the check-up judges the actual text, so the verdict can differ between
    // draws with the same options.
    const auto check = [&](const std::string& setting) {
        for (int i = 0; i < 3; ++i) {
            if (i > 0) QTest::mouseClick(g->regenerate_button(), Qt::LeftButton);
            const std::string shown = g->result_field()->text().toStdString();
            const bool flagged = checkup::weakness(shown).has_value();
            // Comparing the two booleans tests both directions at once: a weak password without
            // the warning fails, and so does a warning on a password that passes.
            EXPECT_EQ(g->strength_label()->text().contains(warning), flagged)
                << setting << ": " << shown << " / " << g->strength_label()->text().toStdString();
            (flagged ? warned : passed) += 1;
        }
    };
    // The class, length and ambiguity boxes belong to mode 0, so the first half of the test must
    // start there.
    ASSERT_EQ(g->mode_buttons()->chosen(), 0);
    // Each value is a bit mask over the four class boxes. For example 5 is binary 0101, which
    // turns on boxes 0 and 2. It starts at 1 because an empty set cannot be chosen. With 15 masks,
    // 2 ambiguity states, 15 lengths and 3 draws this makes 1350 checks.
    for (unsigned classes = 1; classes < 16; ++classes) {
        // Switching on comes before switching off. Going from mask 1 to mask 2 the other way round
        // would try to clear the only checked box, which is refused, and box 0 would stay on.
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
    // The limits come from the box itself, so the loop follows when the permitted number of words
    // changes.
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
    // Without both counts above zero the comparison could hold trivially, for instance if the
    // check-up never flagged anything.
    EXPECT_GT(passed, 0);
    EXPECT_TRUE(g->strength_label()->toolTip().contains(QStringLiteral("64 ビット未満")));
    g->close();
    // The options it remembered are not the next test's.
    app::_save_config(Json{{app::GENERATOR_KEY, nullptr}});
}

TEST_F(PasswordGeneratorTest, OptionsAreRememberedButPasswordsNever) {
    // Plants a key the generator knows nothing about, to show later that saving its options leaves
    // other settings in place.
    app::_save_config(Json::parse(R"({"someone_elses_key": [1, 2]})"));
    open_dialog();
    ui::PasswordGeneratorDialog* g = click_generate();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->mode_buttons()->chosen(), 0);
    QTest::mouseClick(g->mode_buttons()->button(1), Qt::LeftButton);
    g->words_box()->setValue(7);
    g->separator_box()->setCurrentIndex(2);  // "."
    const QString phrase = g->result_field()->text();
    // Seven words are joined by six separators. The count also shows that no word contains a dot
    // of its own.
    EXPECT_EQ(phrase.count(QLatin1Char('.')), 6) << phrase.toStdString();
    QTest::mouseClick(g->use_button(), Qt::LeftButton);
    flush_events();
    const std::string file = settings_text();
    // The phrase is searched for as plain text in the whole file, so it would be found outside the
    // generator's own entry too.
    EXPECT_EQ(file.find(phrase.toStdString()), std::string::npos);
    EXPECT_NE(file.find("someone_elses_key"), std::string::npos) << file;
    const Json saved = app::_load_config();
    ASSERT_TRUE(saved.contains("password_generator")) << file;
    EXPECT_EQ(saved["password_generator"]["mode"], "passphrase");
    EXPECT_EQ(saved["password_generator"]["words"], 7);
    EXPECT_EQ(saved["password_generator"]["separator"], ".");

    // A second opening must start from the saved values: mode 1, seven words and the third
    // separator. It draws a phrase of its own, so only its shape is compared.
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

namespace kiv::test {
namespace {

TEST_F(PasswordGeneratorTest, CopiesOfTheResultAreSecretCopiesWithTheCountdownAndNoSelection) {
    // A short clearing time and quicker countdown steps let the clearing finish within the 2000 ms
    // the test waits below. Both are set before the dialog is opened.
    app::save_clipboard_clear_seconds(2);
    ui::TimerDurations fast;
    fast.clipboard_countdown_step_ms = 50;
    use_durations(fast);
    open_dialog();
    ui::PasswordGeneratorDialog* g = click_generate();
    ASSERT_NE(g, nullptr);
    QWidget* box = g->result_field();
    const QString password = g->result_field()->text();
    ASSERT_FALSE(password.isEmpty());

    // Selecting copies nothing and leaves nothing selected (X11 would put a selection on the
    // primary selection at once).
    QGuiApplication::clipboard()->setText("before");
    try_to_select(box);
    // Only the state after the last attempt is visible here. The clipboard check that follows
    // covers all the attempts, since a copy made by any of them would have replaced "before".
    EXPECT_EQ(selections_of(box), 0);
    EXPECT_EQ(clipboard_text(), "before");

    // Ctrl+C: with the marks, the countdown in the main window and the clearing.
    QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard_text(), password);
    EXPECT_TRUE(has_secret_marks(QGuiApplication::clipboard()->mimeData()));
    EXPECT_TRUE(MainWindowPeer::clip_clear_job(*window).isActive());
    EXPECT_EQ(MainWindowPeer::clip_countdown_label(*window), QStringLiteral("パスワード"));
    // Waits for the job to end rather than for a fixed time, so a slow machine does not fail the
    // test early. The clipboard must be empty afterwards.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return !MainWindowPeer::clip_clear_job(*window).isActive(); }, 2000));
    EXPECT_EQ(clipboard_text(), "");

    // The context menu's one entry does the same.
    QGuiApplication::clipboard()->setText("before");
    // The whole list is compared, so one more entry, such as a "select all", would fail the test.
    // Passing the text as `choose` also triggers the entry.
    EXPECT_EQ(context_menu(box, QStringLiteral("コピー")), QStringList{QStringLiteral("コピー")});
    EXPECT_EQ(clipboard_text(), password);
    EXPECT_TRUE(has_secret_marks(QGuiApplication::clipboard()->mimeData()));
    EXPECT_TRUE(MainWindowPeer::clip_clear_job(*window).isActive());
    g->close();
}

TEST_F(PasswordGeneratorTest, WithoutTheMainWindowTheResultOffersNoCopy) {
    auto& w = open_window();
    // Built directly with an empty second argument instead of through the entry dialog, so the
    // result box has nothing to hand a copy to.
    auto* g = new ui::PasswordGeneratorDialog(&w, {});
    QPointer<ui::PasswordGeneratorDialog> alive(g);
    QWidget* box = g->result_field();
    ASSERT_FALSE(g->result_field()->text().isEmpty());
    QGuiApplication::clipboard()->setText("before");
    try_to_select(box);
    QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
    // Nothing is chosen, so the menu is only read. A box that opens no menu gives an empty list
    // and satisfies the loop below.
    const QStringList menu = context_menu(box);
    EXPECT_EQ(clipboard_text(), "before");
    EXPECT_EQ(selections_of(box), 0);
    for (const QString& entry : menu)
        EXPECT_FALSE(entry.contains(QStringLiteral("コピー")) || entry.contains("Copy"))
            << entry.toStdString();
    // The pointer is checked first because the dialog could already have been deleted while events
    // were processed.
    if (alive) alive->close();
}

TEST_F(PasswordGeneratorTest, ReturnPressesTheFocusedButtonAndFocusStartsOnTheChosenPage) {
    open_dialog();
    ui::PasswordGeneratorDialog* g = click_generate();
    ASSERT_NE(g, nullptr);
    // QWidget::focusWidget() gives the child that last took the focus inside this dialog, so the
    // check does not depend on the window being active on the desktop.
    EXPECT_EQ(g->focusWidget(), g->length_box());
    const auto shown = [&] { return g->result_field()->text(); };

    // Return in a count box with its value unchanged draws nothing new and closes nothing.
    QString before = shown();
    QTest::keyClick(g->length_box(), Qt::Key_Return);
    EXPECT_EQ(shown(), before);
    EXPECT_TRUE(g->isVisible());

    // Return and Enter on "再生成": a new password each time.
    g->regenerate_button()->setFocus();
    QTest::keyClick(g->regenerate_button(), Qt::Key_Return);
    EXPECT_NE(shown(), before);
    before = shown();
    // Qt reports the Enter of the number pad as a key of its own, so handling Key_Return alone
    // would miss it.
    QTest::keyClick(g->regenerate_button(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_NE(shown(), before);
    EXPECT_TRUE(g->isVisible());

    QTest::mouseClick(g->mode_buttons()->button(1), Qt::LeftButton);
    // Taken again because the mode switch replaced the password with a phrase. The same value is
    // compared with the password field at the end, which also shows that Return in the word box
    // did not change it.
    before = shown();
    g->words_box()->setFocus();
    QTest::keyClick(g->words_box(), Qt::Key_Return);
    EXPECT_EQ(shown(), before);

    // Return on "使う": the password field takes the result and the dialog closes.
    g->use_button()->setFocus();
    QTest::keyClick(g->use_button(), Qt::Key_Return);
    flush_events();
    EXPECT_EQ(open_generator(), nullptr);
    EXPECT_EQ(text_of("password"), before);

    // Opened again in the passphrase mode: the focus is on that page.
    g = click_generate();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->mode_buttons()->chosen(), 1);
    EXPECT_EQ(g->focusWidget(), g->words_box());
    g->close();
}

TEST_F(PasswordGeneratorTest, LabelsSayWhatTheyMeanAndRowsKeepOneHeight) {
    open_dialog();
    ui::PasswordGeneratorDialog* g = click_generate();
    ASSERT_NE(g, nullptr);
    flush_events();
    // QSpinBox::text() includes the suffix, so this checks the number and its unit together.
    EXPECT_EQ(g->length_box()->text(), QStringLiteral("20文字"));
    EXPECT_EQ(g->capital_box()->text(), QStringLiteral("大文字1つと数字2桁を入れる"));
    // The label is looked for by its text among all children, and has to be visible, since a label
    // on a hidden page would explain nothing.
    const auto labels = g->findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](QLabel* l) {
        return l->isVisible() && l->text().contains(QStringLiteral("造語"));
    }));
    // Measured while the character page is showing and after events were processed, so the layout
    // has settled. The passphrase rows are compared with it after the switch, so that changing
    // mode does not make the rows jump.
    const int length_row = g->length_box()->parentWidget()->height();
    QTest::mouseClick(g->mode_buttons()->button(1), Qt::LeftButton);
    flush_events();
    EXPECT_EQ(g->words_box()->parentWidget()->height(), length_row);
    EXPECT_EQ(g->separator_box()->parentWidget()->height(), length_row);
    g->close();
}

TEST_F(PasswordGeneratorTest, SeparatorListShowsItsLongestItemWhole) {
    open_dialog();
    ui::PasswordGeneratorDialog* g = click_generate();
    ASSERT_NE(g, nullptr);
    QTest::mouseClick(g->mode_buttons()->button(1), Qt::LeftButton);
    flush_events();
    QComboBox* combo = g->separator_box();
    ASSERT_EQ(combo->count(), 3);
    // Each item is selected in turn and its pixel width compared with the room the combo box has
    // for text, so the longest is covered whichever it is.
    for (int i = 0; i < combo->count(); ++i) {
        combo->setCurrentIndex(i);
        EXPECT_LE(combo->fontMetrics().horizontalAdvance(combo->itemText(i)),
                  ui::combo_text_room(combo))
            << combo->itemText(i).toStdString();
    }
    g->close();
}

TEST_F(PasswordGeneratorTest, LongResultsAreShownWholeOnAFewRows) {
    open_dialog();
    ui::PasswordGeneratorDialog* g = click_generate();
    ASSERT_NE(g, nullptr);
    flush_events();
    ui::SecretTextBox* box = g->result_field();
    EXPECT_GE(box->height(), box->sizeHint().height());  // its rows are all there
    EXPECT_LE(box->rows(), 5);
    // Needing more than one line shows that the sample is long enough to wrap and so tests
    // something. Needing no more than rows() means that nothing is cut off.
    const auto fits = [&](const std::string& what) {
        EXPECT_GT(box->lines_needed(), 1) << what;
        EXPECT_LE(box->lines_needed(), box->rows()) << what;
    };
    g->length_box()->setValue(generator::MAX_LENGTH);
    EXPECT_EQ(box->text().size(), generator::MAX_LENGTH);
    fits("128 characters");

    QTest::mouseClick(g->mode_buttons()->button(1), Qt::LeftButton);
    g->words_box()->setValue(generator::MAX_WORDS);
    for (int sep = 0; sep < g->separator_box()->count(); ++sep) {
        g->separator_box()->setCurrentIndex(sep);
        // The same index is used for the list and for SEPARATORS, so the two must keep the same
        // order.
        const std::string separator(generator::SEPARATORS[sep]);
        // Word lengths vary from draw to draw, so several phrases are tried before the constructed
        // worst case.
        for (int draw = 0; draw < 5; ++draw) {
            QTest::mouseClick(g->regenerate_button(), Qt::LeftButton);
            fits(box->text().toStdString());
        }
        // The longest there can be: every word of the longest syllables.
        std::string longest;
        // Builds n words of 12 letters, n - 1 separators and two digits. With 7 words and a
        // one-character separator that would be 84 + 6 + 2 = 92 characters. Only the first word
        // gets a capital, as the capital option's label says.
        for (int w = 0; w < generator::MAX_WORDS; ++w)
            longest += (w > 0 ? separator : "") + (w == 0 ? "Tsushishichi" : "tsushishichi");
        longest += "42";
        // Put straight into the box, because random draws would hardly ever produce this phrase.
        box->set_text(longest);
        fits(longest);
    }
    g->close();
}

TEST_F(PasswordGeneratorTest, OneBufferHoldsTheShownPasswordAndIsWipedOnClose) {
    open_dialog();
    ui::PasswordGeneratorDialog* g = click_generate();
    ASSERT_NE(g, nullptr);
    ui::SecretTextBox* box = g->result_field();
    // The address is kept to show that the storage is never replaced. A buffer that grew by
    // reallocating would leave an old password behind in memory that nobody wipes.
    const char16_t* buffer = box->buffer().data();
    const auto only_the_shown_text = [&](int step) {
        EXPECT_EQ(box->buffer().data(), buffer) << step;
        // Everything past the shown length must be zero. With 40 characters shown, that means
        // every element from index 40 on, where the end of a longer password would otherwise
        // remain.
        const auto rest = box->buffer().subspan(static_cast<std::size_t>(box->length()));
        EXPECT_TRUE(std::all_of(rest.begin(), rest.end(), [](char16_t c) { return c == 0; }))
            << step;
    };
    int step = 0;
    // The longest comes first and the shortest next, so any remains of the long password would
    // show up. The last step checks growing again in the same storage.
    for (const int length : {generator::MAX_LENGTH, generator::MIN_LENGTH, 40}) {
        g->length_box()->setValue(length);
        only_the_shown_text(++step);
    }
    QTest::mouseClick(g->mode_buttons()->button(1), Qt::LeftButton);
    g->words_box()->setValue(generator::MAX_WORDS);
    only_the_shown_text(++step);
    // From the most words to the fewest, for the same reason as with the lengths.
    g->words_box()->setValue(generator::MIN_WORDS);
    only_the_shown_text(++step);

    QPointer<ui::SecretTextBox> alive(box);
    g->reject();
    ASSERT_FALSE(alive.isNull());  // deleted later, with the dialog
    // Checked before events are processed, because the box is deleted after that. It shows that
    // reject() itself wipes the text and does not leave it to the destructor.
    EXPECT_TRUE(box->is_empty());
    // This time the whole buffer is inspected and not just the part after the text, since no
    // character may remain.
    const auto all = box->buffer();
    EXPECT_TRUE(std::all_of(all.begin(), all.end(), [](char16_t c) { return c == 0; }));
    flush_events();
    EXPECT_TRUE(alive.isNull());
}

}  // namespace
}  // namespace kiv::test

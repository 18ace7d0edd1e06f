// The entry dialog's window and widgets: geometry by the number of categories, title and heading
// by mode, modality without a transient parent, the chips, the three field sets with their
// labels, masks, show/hide and copy buttons, the note box and its height, and the main window's
// buttons opening it.

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWindow>

#include "ui/common/qt_text.h"
#include "ui/entry/entry_dialog_peer.h"
#include "ui/entry/entry_dialog_test_helpers.h"
#include "ui/entry/field_set_form.h"
#include "ui/entry/note_box.h"
#include "ui/style/palette.h"
#include "ui/style/window_geometry.h"
#include "ui/support/input_fields.h"
#include "ui/support/secret_marks.h"
#include "vault/model/categories.h"

namespace kiv::test {
namespace {

using Kind = DialogCall::Kind;

// The labels above the fields (not the two-step row's code line).
std::vector<QString> labels_of(const ui::EntryDialog& d) {
    std::vector<QString> out;
    for (auto* label : d.field_form()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        out.push_back(label->text());
    return out;
}

class EntryDialogTest : public EntryDialogFixture {};

TEST_F(EntryDialogTest, HeightFollowsTheNumberOfChipRows) {
    struct Case {
        int categories;
        int height;
        int min_height;
    };
    const std::vector<Case> cases{{1, 480, 480}, {3, 480, 480},  {4, 520, 520},
                                  {9, 560, 560}, {28, 820, 680}, {40, 820, 680}};
    open_window(/*show=*/true);
    window->move(37, 21);
    for (const auto& c : cases) {
        load_lists(store(), Json::array(), numbered_categories(c.categories));
        auto& d = open_dialog();
        EXPECT_EQ(EntryDialogPeer::_dlg_h(d), c.height) << c.categories;
        // The standard set with its two-step row asks for more than the lower heights give:
        // the dialog grows downwards from where it was centred (as far as the screen allows).
        EXPECT_GE(d.height(), c.height) << c.categories;
        EXPECT_EQ(d.minimumSize(), QSize(520, c.min_height)) << c.categories;
        // Centred over the main window from its outer corner, kept on the screen (28: it would
        // be above the screen's top).
        const QRect outer = window->frameGeometry();
        const QRect free_area = d.screen()->availableGeometry();
        EXPECT_EQ(
            d.frameGeometry().topLeft(),
            QPoint(
                std::max(free_area.x(), outer.x() + ui::floor_div(window->width() - 540, 2)),
                std::max(free_area.y(), outer.y() + ui::floor_div(window->height() - c.height, 2))))
            << c.categories;
        EXPECT_EQ(static_cast<int>(d.cat_btns().size()), c.categories);
        EntryDialogPeer::_try_close(d);
        EXPECT_TRUE(dialog_gone());
    }
}

TEST_F(EntryDialogTest, NineDefaultCategoriesGiveThreeFullRowsAndA540By560Window) {
    auto& d = open_dialog();
    EXPECT_EQ(EntryDialogPeer::_dlg_h(d), 560);
    EXPECT_EQ(d.width(), 540);
    EXPECT_GE(d.height(), 560);  // grown for the standard set's four rows
    ASSERT_EQ(d.cat_btns().size(), 9u);
    // Chip i sits in row i div 3, column i mod 3, the columns equally wide.
    const Json& cats = store().categories();
    std::vector<QRect> rects;
    for (std::size_t i = 0; i < cats.size(); ++i) {
        const auto& chip = d.cat_btns().at(cats[i]["key"].get<std::string>());
        EXPECT_EQ(chip.chip->text(), ui::qs(cats[i]["icon"].get<std::string>() + " " +
                                            cats[i]["label"].get<std::string>()));
        EXPECT_EQ(chip.color, ui::qs(cats[i]["color"].get<std::string>()));
        rects.push_back(chip.chip->geometry());
    }
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(rects[i].y(), rects[(i / 3) * 3].y()) << i;
        EXPECT_EQ(rects[i].x(), rects[i % 3].x()) << i;
        EXPECT_NEAR(rects[i].width(), rects[0].width(), 1) << i;
    }
    EXPECT_LT(rects[0].x(), rects[1].x());
    EXPECT_LT(rects[0].y(), rects[3].y());
}

// Every field of the set on screen lies inside the scroll area's view, which has nothing to scroll.
void expect_whole_set_visible(ui::EntryDialog& d, const std::string& when) {
    flush_events();
    QScrollArea* scroll = d.field_scroll();
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0) << when;
    const QRect view = scroll->viewport()->rect();
    for (const auto& spec : ui::entry::field_specs(d.field_mode())) {
        const QLineEdit* e = d.field(spec.key);
        ASSERT_NE(e, nullptr) << when << " " << spec.key;
        const QRect r(e->mapTo(scroll->viewport(), QPoint(0, 0)), e->size());
        EXPECT_TRUE(view.contains(r)) << when << " " << spec.key;
    }
    EXPECT_EQ(d.width(), 540) << when;
}

TEST_F(EntryDialogTest, CardAndBankSetsAreWhollyVisibleAtOpeningAndAfterASwitch) {
    for (const char* cat : {"card", "bank"}) {
        auto& d = open_dialog("add", std::nullopt, cat);
        expect_whole_set_visible(d, std::string("opened on ") + cat);
        EXPECT_GT(d.height(), 560) << cat;  // grown for five fields
        EntryDialogPeer::_try_close(d);
        ASSERT_TRUE(dialog_gone());
    }
    auto& d = open_dialog();
    EXPECT_GT(d.height(), 560);  // grown for the standard set's four rows and the code line
    for (const char* cat : {"card", "bank", "web", "card"}) {
        click_chip(cat);
        expect_whole_set_visible(d, std::string("switched to ") + cat);
    }
}

// The note follows the last field of every set at its 10 px, in a dialog of the usual size or
// a taller one: the room to spare lies between the note and the buttons.
TEST_F(EntryDialogTest, TheNoteFollowsTheLastFieldWhateverRoomIsLeft) {
    const auto bottom_of_set = [](ui::EntryDialog& d) {
        int bottom = 0;
        for (const QWidget* w : d.field_form()->findChildren<QWidget*>()) {
            if (w->isVisible()) bottom = std::max(bottom, w->mapTo(&d, QPoint(0, w->height())).y());
        }
        return bottom;
    };
    auto& d = open_dialog();
    for (const char* cat : {"web", "card", "bank", "web"}) {
        for (const int extra : {0, 150}) {
            SCOPED_TRACE(std::string(cat) + " +" + std::to_string(extra));
            click_chip(cat);
            d.resize(d.width(), d.height() + extra);
            flush_events();
            const int note_top = d.note_label()->mapTo(&d, QPoint(0, 0)).y();
            EXPECT_EQ(note_top - bottom_of_set(d), 10);
            const int note_bottom = d.note_box()->mapTo(&d, QPoint(0, d.note_box()->height())).y();
            EXPECT_LE(note_bottom + 16, d.save_button()->mapTo(&d, QPoint(0, 0)).y());
            EXPECT_EQ(d.save_button()->mapTo(&d, QPoint(0, d.save_button()->height())).y() + 16,
                      d.height());
            d.resize(d.width(), d.height() - extra);
        }
    }
}

TEST_F(EntryDialogTest, GrownDialogStaysWithinTheScreen) {
    Json cats = numbered_categories(24);  // eight chip rows: 760 px before growing
    cats[0]["key"] = "card";
    load_lists(store(), Json::array(), cats);
    auto& d = open_dialog("add", std::nullopt, "card");
    flush_events();
    const QRect free_area = d.screen()->availableGeometry();
    EXPECT_GT(d.height(), 760);  // grown, as far as the screen allows
    EXPECT_LE(d.frameGeometry().height(), free_area.height());
    EXPECT_LE(d.frameGeometry().bottom(), free_area.bottom());
    EXPECT_EQ(d.width(), 540);
    EntryDialogPeer::_try_close(d);
    ASSERT_TRUE(dialog_gone());

    // Opened low on the screen, the grown dialog moves up just enough to keep its bottom on it.
    load_lists(store(), Json::array());
    window->move(window->x(), free_area.bottom() - 500);
    auto& low = open_dialog("add", std::nullopt, "card");
    flush_events();
    EXPECT_GT(low.height(), 560);
    EXPECT_EQ(low.frameGeometry().bottom(), free_area.bottom());
}

TEST_F(EntryDialogTest, TitleAndHeadingByModeModalAndNotTransient) {
    load_lists(store(), Json::array({standard_entry("web", "s", "u", "p")}));
    auto& add = open_dialog("add");
    EXPECT_EQ(add.windowTitle(), "パスワードを追加");
    EXPECT_EQ(add.heading()->text(), "新しいパスワードを追加");
    EXPECT_EQ(add.windowModality(), Qt::ApplicationModal);
    EXPECT_TRUE(add.isVisible());
    EXPECT_EQ(add.parentWidget(), window.get());  // goes with the main window
    ASSERT_NE(add.windowHandle(), nullptr);
    EXPECT_EQ(add.windowHandle()->transientParent(), nullptr);
    // The first field has the focus, once the dialog is the active window: typing goes there.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&add));
    EXPECT_EQ(QApplication::focusWidget(), add.field("site"));
    QTest::keyClicks(QApplication::focusWidget(), "typed");
    EXPECT_EQ(text_of("site"), "typed");
    add.field("site")->clear();
    // Resizable in both directions, down to its smallest size and no further.
    const QSize opened = add.size();
    EXPECT_TRUE(add.isSizeGripEnabled());
    add.resize(opened + QSize(120, 80));
    EXPECT_EQ(add.size(), opened + QSize(120, 80));
    add.resize(QSize(100, 100));
    EXPECT_EQ(add.size(), add.minimumSize());
    EXPECT_LT(add.minimumWidth(), opened.width());
    EntryDialogPeer::_try_close(add);
    ASSERT_TRUE(dialog_gone());

    auto& edit = open_dialog("edit", 0);
    EXPECT_EQ(edit.windowTitle(), "詳細／編集");
    EXPECT_EQ(edit.heading()->text(), "パスワードの詳細");
    ASSERT_TRUE(QTest::qWaitForWindowActive(&edit));
    EXPECT_EQ(QApplication::focusWidget(), edit.field("site"));
}

TEST_F(EntryDialogTest, UnknownDefaultCategoryFallsBackToOtherThenToTheFirst) {
    auto& d = open_dialog("add", std::nullopt, "no-such-key");
    EXPECT_EQ(d.cat_var(), "other");
    EXPECT_TRUE(d.cat_btns().at("other").chip->isChecked());
    EntryDialogPeer::_try_close(d);
    ASSERT_TRUE(dialog_gone());

    Json cats = Json::array();
    for (const Json& c : store().categories())
        if (c["key"] != "other") cats.push_back(c);
    load_lists(store(), Json::array(), cats);
    auto& d2 = open_dialog("add", std::nullopt, "no-such-key");
    EXPECT_EQ(d2.cat_var(), "web");
}

TEST_F(EntryDialogTest, SelectedChipIsRingedInItsCategoryColourOthersAccent2) {
    auto& d = open_dialog("add", std::nullopt, "sns");
    for (const auto& [key, chip] : d.cat_btns()) {
        const QString sheet = chip.chip->styleSheet();
        if (key == "sns") {
            EXPECT_TRUE(sheet.contains("#03a9f4")) << sheet.toStdString();
            EXPECT_TRUE(sheet.contains(QStringLiteral("color: %1;").arg(ui::FG)));
            EXPECT_TRUE(sheet.contains(QStringLiteral("background-color: %1;").arg(ui::ENTRY_BG)));
            EXPECT_TRUE(chip.chip->isChecked());
        } else {
            EXPECT_TRUE(sheet.contains(ui::ACCENT2)) << key;
            EXPECT_TRUE(sheet.contains(ui::FG_ON_DARK_DIM)) << key;
            EXPECT_FALSE(chip.chip->isChecked()) << key;
        }
    }
    click_chip("card");
    EXPECT_EQ(d.cat_var(), "card");
    EXPECT_TRUE(d.cat_btns().at("card").chip->styleSheet().contains("#e91e63"));
    EXPECT_TRUE(d.cat_btns().at("sns").chip->styleSheet().contains(ui::ACCENT2));
}

// The icon of the chosen chip stands out from the chip as well as on the others (on its category's
// colour an icon of the same hue, as the blue globe of "Webサービス", would vanish).
TEST_F(EntryDialogTest, TheChosenChipKeepsItsIconInSight) {
    // How far the icon's pixels stray from the chip's own colour, at most (0 to 255).
    const auto icon_contrast = [](QPushButton* chip, const QString& icon) {
        const QImage image = chip->grab().toImage();
        const QFontMetrics fm(chip->font());
        const int left = (chip->width() - fm.horizontalAdvance(chip->text())) / 2;
        const QColor bg = image.pixelColor(4, image.height() / 2);
        int most = 0;
        for (int x = std::max(0, left); x < left + fm.horizontalAdvance(icon); ++x) {
            for (int y = 3; y < image.height() - 3; ++y) {
                const QColor c = image.pixelColor(x, y);
                most = std::max({most, std::abs(c.red() - bg.red()),
                                 std::abs(c.green() - bg.green()), std::abs(c.blue() - bg.blue())});
            }
        }
        return most;
    };
    auto& d = open_dialog();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    for (const Json& cat : store().categories()) {
        const std::string key = cat["key"].get<std::string>();
        const QString icon = QString::fromStdString(cat["icon"].get<std::string>());
        click_chip(key);
        d.setFocus();  // no focus ring over the chip
        QPushButton* chip = d.cat_btns().at(key).chip;
        ASSERT_TRUE(chip->isChecked()) << key;
        const int chosen = icon_contrast(chip, icon);
        EXPECT_GE(chosen, 96) << key;
    }
}

TEST_F(EntryDialogTest, EachSetShowsItsLabelsMasksAndNoteLabel) {
    struct Case {
        std::string cat;
        std::string mode;
        std::vector<QString> labels;
        std::string masked;  // "" for none
        QString note_label;
    };
    const QString memo = "メモ（任意）";
    const std::vector<Case> cases{
        {"web",
         "std",
         {"サービス名・URL", "ユーザー名 / メールアドレス", "パスワード",
          "2段階認証コード（任意）"},
         "password",
         memo},
        {"card",
         "card",
         {"カード会社名（任意）", "カード番号", "有効期限（MM/YY）", "名義",
          "CSC（セキュリティコード）"},
         "csc",
         memo},
        {"bank",
         "bank",
         {"銀行名", "支店名", "口座番号", "口座名義（任意）", "預金種別（普通・当座など／任意）"},
         "",
         "その他・必要事項（暗証番号メモ・用途など／任意）"},
    };
    auto& d = open_dialog();
    for (const auto& c : cases) {
        click_chip(c.cat);
        EXPECT_EQ(d.field_mode(), c.mode);
        EXPECT_EQ(labels_of(d), c.labels) << c.mode;
        EXPECT_EQ(d.note_label()->text(), c.note_label) << c.mode;
        for (const auto& spec : ui::entry::field_specs(c.mode)) {
            QLineEdit* e = d.field(spec.key);
            ASSERT_NE(e, nullptr) << spec.key;
            EXPECT_EQ(e->text(), "") << spec.key;
            const bool masked = spec.key == c.masked || spec.key == std::string("totp");
            EXPECT_EQ(e->echoMode(), masked ? QLineEdit::Password : QLineEdit::Normal) << spec.key;
            EXPECT_EQ(e->accessibleName(), spec.label);
        }
        const bool has_buttons = !c.masked.empty();
        // No length limit; the masked field lets an input method compose.
        const int masked_fields = c.mode == "std" ? 2 : has_buttons ? 1 : 0;
        EXPECT_EQ(test::check_fields_of(d.field_form(), ui::qs(c.mode)), masked_fields);
        EXPECT_EQ(d.field_form()->show_button() != nullptr, has_buttons);
        EXPECT_EQ(d.field_form()->copy_button() != nullptr, has_buttons);
        if (has_buttons) {
            EXPECT_EQ(d.field_form()->show_button()->text(), "👁");
            EXPECT_FALSE(d.field_form()->show_button()->accessibleName().isEmpty());
            EXPECT_EQ(d.field_form()->copy_button()->text(), "コピー");
        }
    }
}

TEST_F(EntryDialogTest, UserCategoryShowsStandardFieldsRenamedCardKeepsCardFields) {
    Json cats = store().categories();
    for (Json& c : cats)
        if (c["key"] == "card") c["label"] = "ただのラベル";
    cats.push_back(category_list::make_category("c_mine", "自分の", cats.size()));
    load_lists(store(), Json::array(), cats);
    auto& d = open_dialog("add", std::nullopt, "c_mine");
    EXPECT_EQ(d.field_mode(), "std");
    click_chip("card");
    EXPECT_EQ(d.field_mode(), "card");
}

TEST_F(EntryDialogTest, ShowHideFlipsTheMaskAndARebuildHidesAgain) {
    auto& d = open_dialog();
    type("password", "s3cret");
    QTest::mouseClick(d.field_form()->show_button(), Qt::LeftButton);
    EXPECT_TRUE(d.pw_show());
    EXPECT_EQ(d.field("password")->echoMode(), QLineEdit::Normal);
    // Shown or masked, the text stays a secret to the input method, which may still compose.
    test::expect_secret_hints(d.field("password"), QStringLiteral("shown"));
    QTest::mouseClick(d.field_form()->show_button(), Qt::LeftButton);
    EXPECT_FALSE(d.pw_show());
    EXPECT_EQ(d.field("password")->echoMode(), QLineEdit::Password);
    test::expect_secret_hints(d.field("password"), QStringLiteral("masked again"));
    EntryDialogPeer::_toggle_pw(d);
    // Clicking the chip already selected rebuilds the set: values stay, the mask comes back.
    const QPointer<ui::FieldSetForm> before = d.field_form();
    click_chip("web");
    test::flush_events();
    EXPECT_TRUE(before.isNull());  // a new form (the allocator may reuse the old one's address)
    EXPECT_FALSE(d.pw_show());
    EXPECT_EQ(d.field("password")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(text_of("password"), "s3cret");

    click_chip("card");
    type("csc", "987");
    EntryDialogPeer::_toggle_csc(d);
    EXPECT_TRUE(d.csc_show());
    EXPECT_EQ(d.field("csc")->echoMode(), QLineEdit::Normal);
    test::expect_secret_hints(d.field("csc"), QStringLiteral("shown"));
    EntryDialogPeer::_toggle_csc(d);
    test::expect_secret_hints(d.field("csc"), QStringLiteral("masked again"));
    EntryDialogPeer::_toggle_csc(d);
    click_chip("card");
    EXPECT_FALSE(d.csc_show());
    EXPECT_EQ(d.field("csc")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(text_of("csc"), "987");
}

TEST_F(EntryDialogTest, CopyGoesThroughTheMainWindowAndDoesNothingWhenEmpty) {
    auto& d = open_dialog();
    QGuiApplication::clipboard()->setText("before");
    QTest::mouseClick(d.field_form()->copy_button(), Qt::LeftButton);
    EXPECT_EQ(clipboard_text(), "before");
    EXPECT_EQ(window->status_label()->text(), "");
    EXPECT_TRUE(dialogs->calls.empty());

    type("password", " pw with spaces ");
    QTest::mouseClick(d.field_form()->copy_button(), Qt::LeftButton);
    EXPECT_EQ(clipboard_text(), " pw with spaces ");  // exactly as typed
    EXPECT_EQ(window->status_label()->text(), "パスワードをコピーしました");

    click_chip("card");
    QGuiApplication::clipboard()->setText("before");
    MainWindowPeer::clear_status(*window);
    EntryDialogPeer::_copy_csc(d);
    EXPECT_EQ(clipboard_text(), "before");
    type("csc", "321");
    QTest::mouseClick(d.field_form()->copy_button(), Qt::LeftButton);
    EXPECT_EQ(clipboard_text(), "321");
    EXPECT_EQ(window->status_label()->text(), "CSCをコピーしました");
}

TEST_F(EntryDialogTest, NoteBoxGrowsWithLogicalLinesBetweenTwoAndEight) {
    auto& d = open_dialog();
    ui::NoteBox* box = d.note_box();
    EXPECT_EQ(box->rows(), 2);
    const int two_rows = box->height();
    struct Case {
        QString text;
        int rows;
    };
    QStringList twenty;
    for (int i = 0; i < 20; ++i)
        twenty << QString::number(i);
    const std::vector<Case> cases{
        {"one", 2},
        {"a\nb\nc", 3},
        {"1\n2\n3\n4\n5", 5},
        {twenty.join('\n'), 8},
        {QString(400, QLatin1Char('w')), 2},  // wrapped on screen only: one logical line
        {"", 2},
    };
    for (const auto& c : cases) {
        EntryDialogPeer::_set_note(d, c.text);
        EXPECT_EQ(box->rows(), c.rows) << c.text.left(20).toStdString();
        EXPECT_EQ(box->height(), box->height_for_rows(c.rows));
    }
    EXPECT_EQ(box->height(), two_rows);
    // Typing notifies as well: Return adds a line.
    box->setFocus();
    QTest::keyClicks(box, "x");
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(box->rows(), 4);
    EXPECT_EQ(EntryDialogPeer::_get_note(d), "x\n\n\n");
    // Twenty lines typed: 8 rows high and it scrolls.
    EntryDialogPeer::_set_note(d, twenty.join('\n'));
    flush_events();
    EXPECT_EQ(box->rows(), 8);
    EXPECT_GT(box->verticalScrollBar()->maximum(), 0);
}

TEST_F(EntryDialogTest, ReturnInAOneLineFieldSavesNotInTheNoteNorOnAnotherButton) {
    struct Case {
        std::string field;
        Qt::Key key;
    };
    for (const Case& c : {Case{"site", Qt::Key_Return}, Case{"user", Qt::Key_Enter},
                          Case{"password", Qt::Key_Return}, Case{"totp", Qt::Key_Enter}}) {
        SCOPED_TRACE(c.field);
        load_lists(store(), Json::array());
        saves = 0;
        auto& d = open_dialog();
        type("site", "x");
        type("user", "u");
        type("password", "pw");
        d.field(c.field)->setFocus();
        QTest::keyClick(d.field(c.field), c.key,
                        c.key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        EXPECT_TRUE(dialog_gone());
        ASSERT_EQ(store().entries().size(), 1u);
        EXPECT_EQ(store().entries().at(0).text("site"), "x");
        EXPECT_EQ(saves, 1);
        EXPECT_TRUE(dialogs->calls.empty());
    }

    // In the note Return starts a line; on the focused "キャンセル" it cancels.
    load_lists(store(), Json::array());
    auto& d = open_dialog();
    type("site", "x");
    d.note_box()->setFocus();
    QTest::keyClick(d.note_box(), Qt::Key_Return);
    EXPECT_FALSE(dialog_gone());
    EXPECT_EQ(EntryDialogPeer::_get_note(d), "\n");
    dialogs->yes_no_cancel_answers.push_back(ui::YesNoCancel::no);
    d.cancel_button()->setFocus();
    QTest::keyClick(d.cancel_button(), Qt::Key_Return);
    ASSERT_EQ(dialogs->calls.size(), 1u);
    EXPECT_EQ(dialogs->calls[0].kind, Kind::yes_no_cancel);
    EXPECT_TRUE(dialog_gone());
    EXPECT_TRUE(store().entries().empty());
}

TEST_F(EntryDialogTest, TabAndShiftTabLeaveTheNoteCtrlTabTypesATab) {
    auto& d = open_dialog();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    ui::NoteBox* box = d.note_box();
    box->setFocus();
    QTest::keyClicks(box, "a");
    QTest::keyClick(box, Qt::Key_Tab, Qt::ControlModifier);
    QTest::keyClicks(box, "b");
    EXPECT_EQ(QApplication::focusWidget(), box);
    EXPECT_EQ(EntryDialogPeer::_get_note(d), "a\tb");

    QTest::keyClick(box, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), d.save_button());
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_NE(QApplication::focusWidget(), box);
    EXPECT_EQ(QApplication::focusWidget()->window(), &d);
    EXPECT_EQ(EntryDialogPeer::_get_note(d), "a\tb");
}

TEST_F(EntryDialogTest, EscapeInAFieldAsksToClose) {
    auto& d = open_dialog();
    type("site", "x");
    dialogs->yes_no_cancel_answers.push_back(ui::YesNoCancel::no);
    QTest::keyClick(d.field("site"), Qt::Key_Escape);
    ASSERT_EQ(dialogs->calls.size(), 1u);
    EXPECT_EQ(dialogs->calls[0].kind, Kind::yes_no_cancel);
    EXPECT_TRUE(dialog_gone());
    EXPECT_TRUE(store().entries().empty());
}

TEST_F(EntryDialogTest, MainWindowOpensTheDialogForAddAndForTheSelectedEntry) {
    load_lists(store(), Json::array({bank_entry("みずほ", "渋谷", "7654321")}));
    auto& w = open_window(/*show=*/true);
    MainWindowPeer::select_cat(w, "sns");
    QTest::mouseClick(w.add_button(), Qt::LeftButton);
    auto* add = find_top_level<ui::EntryDialog>();
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->mode(), "add");
    EXPECT_EQ(add->cat_var(), "sns");
    EntryDialogPeer::_try_close(*add);
    flush_events();
    ASSERT_EQ(find_top_level<ui::EntryDialog>(), nullptr);

    MainWindowPeer::select_cat(w, "all");
    select_row(w, 0);
    MainWindowPeer::open_detail(w);
    auto* edit = find_top_level<ui::EntryDialog>();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->mode(), "edit");
    EXPECT_EQ(edit->idx(), std::optional<std::size_t>(0));
    EXPECT_EQ(edit->field_mode(), "bank");
    EXPECT_EQ(edit->field("account_number")->text(), "7654321");
    // Saving refreshes the main window's list.
    edit->field("branch_name")->setText("新宿");
    ASSERT_TRUE(EntryDialogPeer::_save(*edit));
    flush_events();
    EXPECT_EQ(column_texts(w, 2), std::vector<QString>{"新宿 ／ 7654321"});
}

}  // namespace
}  // namespace kiv::test

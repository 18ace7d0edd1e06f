// The main window's frame: sidebar rows and selection, the wheel over the category list, the
// data location box, the keyboard shortcuts and the buttons whose windows live elsewhere.

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QTreeView>
#include <QWheelEvent>

#include "app/config.h"
#include "app/data_file.h"
#include "ui/main/category_list_area.h"
#include "ui/main/category_row.h"
#include "ui/main/color_dot.h"
#include "ui/main/main_window_test_helpers.h"
#include "vault/model/categories.h"

namespace kiv::test {
namespace {

using Kind = DialogCall::Kind;

// The loop index goes into the key, the label and the third argument, so the keys run k0, k1, k2
// and no two categories share one. With n = 0 the result is an empty array.
Json many_categories(int n) {
    Json cats = Json::array();
    for (int i = 0; i < n; ++i) {
        cats.push_back(category_list::make_category(
            "k" + std::to_string(i), "カテゴリ" + std::to_string(i), static_cast<std::size_t>(i)));
    }
    return cats;
}

// Sends one vertical wheel event to the centre of the target. The delta is an angle, 120 for one
// notch, and a negative value turns toward the last row. The pixel delta stays null, so only the
// angle can decide how far the list moves.
void send_wheel(QWidget* target, int delta) {
    const QPointF pos(target->width() / 2.0, target->height() / 2.0);
    QWheelEvent event(pos, target->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // As from the window system: it travels up from the widget under the pointer (sendEvent
    // would mark it synthesized, and synthesized wheel events stay where they are sent).
    QSpontaneKeyEvent::setSpontaneous(&event);
    // The event lives on the stack, which is enough because notify delivers it before returning;
    // the caller can read the scroll bar at once.
    QApplication::instance()->notify(target, &event);
}

// Adds nothing to MainWindowFixture; the name of its own keeps these tests in a separate suite.
class MainFrameTest : public MainWindowFixture {};

TEST_F(MainFrameTest, SidebarShowsAllThenTheStoredCategoriesInOrder) {
    auto& w = open_window();
    // The search stops at direct children, so a widget nested deeper in a row can never be counted
    // as a row.
    const QList<ui::CategoryRow*> rows =
        w.cat_list_frame()->findChildren<ui::CategoryRow*>(Qt::FindDirectChildrenOnly);
    // Ten is the "all" row plus the nine category keys below. It is an ASSERT because the fixed
    // indexes that follow would run past the end of a shorter list.
    ASSERT_EQ(rows.size(), 10);
    EXPECT_EQ(rows[0]->key(), "all");
    EXPECT_EQ(rows[0]->label()->text(), QStringLiteral("★ すべて"));
    EXPECT_EQ(rows[0]->dot()->color(), QColor("#8888aa"));
    const char* keys[] = {"web", "app", "card", "bank", "work", "pc", "sns", "private", "other"};
    // Shifted by one because "all" holds index 0: keys[0], "web", is compared with rows[1] and
    // keys[8], "other", with rows[9].
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(rows[i + 1]->key(), keys[i]);
    // Layout order is the widget order: check the positions on screen too.
    w.resize(1300, 600);
    // Rows get their real y positions only once the layout has run, so the window has to be shown
    // and exposed before they are compared.
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Starts at 1 so that each row has one before it; the comparison is strict, so two rows at the
    // same height fail as well.
    for (int i = 1; i < rows.size(); ++i)
        EXPECT_GT(rows[i]->y(), rows[i - 1]->y());
    EXPECT_EQ(w.findChild<QWidget*>("sidebar")->width(), 200);
}

TEST_F(MainFrameTest, AClickOnAnyPartOfARowSelectsItAndOnlyThatRowIsHighlighted) {
    load_lists(store(),
               Json::array({standard_entry("web", "w", "u"), standard_entry("bank", "b", "u")}));
    auto& w = open_window(/*show=*/true);
    auto* web = w.cat_buttons().at("web");
    auto* bank = w.cat_buttons().at("bank");
    EXPECT_TRUE(w.cat_buttons().at("all")->is_selected());

    // The dot, the count and the label are widgets of their own inside the row, so a press on each
    // one has to reach the row. The clicks alternate between web and bank so that each one must
    // change the selection.
    QTest::mouseClick(web->dot(), Qt::LeftButton);
    EXPECT_EQ(w.active_cat(), "web");
    // The web entry was loaded first, so its store index is 0; the bank entry, index 1, is
    // filtered out.
    EXPECT_EQ(shown_indexes(w), (std::vector<int>{0}));
    QTest::mouseClick(bank->count(), Qt::LeftButton);
    EXPECT_EQ(w.active_cat(), "bank");
    QTest::mouseClick(web->label(), Qt::LeftButton);
    EXPECT_EQ(w.active_cat(), "web");
    QTest::mouseClick(bank, Qt::RightButton);  // only the left button selects
    EXPECT_EQ(w.active_cat(), "web");

    // Counts over every row instead of looking at two, so a row that kept its highlight after
    // losing the selection would raise the sum above 1.
    int highlighted = 0;
    for (const auto& [key, row] : w.cat_buttons())
        highlighted += row->is_selected() ? 1 : 0;
    EXPECT_EQ(highlighted, 1);
    EXPECT_TRUE(web->is_selected());
    // The highlight also changes the text colour: white on the selected row, black on the others.
    EXPECT_EQ(web->label()->palette().color(QPalette::WindowText), QColor("#ffffff"));
    EXPECT_EQ(bank->label()->palette().color(QPalette::WindowText), QColor("#000000"));
}

TEST_F(MainFrameTest, DeletingTheSelectedCategoryFallsBackToAllAndRenamingKeepsIt) {
    load_lists(store(),
               Json::array({standard_entry("web", "w", "u"), standard_entry("pc", "p", "u")}));
    auto& w = open_window();
    MainWindowPeer::select_cat(w, "pc");
    // The store is changed directly, so the window learns of it only through
    // _after_categories_edited. The key stays "pc" and only the name changes, which is why the
    // selection can survive.
    ASSERT_TRUE(store().rename_category("pc", "機器"));
    w._after_categories_edited();
    EXPECT_EQ(w.active_cat(), "pc");
    // Looked up again by key after the edit instead of through a kept pointer, so the check does
    // not depend on the old row widget still existing. The icon in front of the name is unchanged.
    EXPECT_EQ(w.cat_buttons().at("pc")->label()->text(), QStringLiteral("🔑 機器"));
    EXPECT_TRUE(w.cat_buttons().at("pc")->is_selected());

    // The second argument names the category that takes over the entries. The one "pc" entry moves
    // to "other", so both entries are still listed afterwards and the count of "other" becomes 1.
    ASSERT_TRUE(store().delete_category("pc", "other"));
    w._after_categories_edited();
    EXPECT_EQ(w.active_cat(), "all");
    EXPECT_TRUE(w.cat_buttons().at("all")->is_selected());
    // Uses count because at() would throw for a key that is gone.
    EXPECT_EQ(w.cat_buttons().count("pc"), 0u);
    EXPECT_EQ(shown_indexes(w), (std::vector<int>{0, 1}));
    EXPECT_EQ(w.cat_buttons().at("other")->count()->text(), "1");
}

TEST_F(MainFrameTest, WheelOverTheCategoryListScrollsByTheRuleAndStillRestartsTheLock) {
    // There are no entries, only forty categories, enough rows to overflow the list and give the
    // scroll bar a range.
    load_lists(store(), Json::array(), many_categories(40));
    // Saved before the window opens, so that the window starts with the lock on. One minute is
    // shortened to 20000 ms below, which makes the full lock time 1 x 20000 ms.
    app::save_auto_lock_minutes(1);
    ui::TimerDurations d;
    d.auto_lock_minute_ms = 20000;
    use_durations(d);
    auto& w = open_window(/*show=*/true);
    ui::CategoryListArea* area = w.cat_list_area();
    QScrollBar* bar = area->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the rows must be taller than the list";
    // One notch moves a tenth of the visible height, rounded down by the integer division: a
    // viewport 405 pixels high gives a step of 40.
    const int step = area->viewport()->height() / 10;
    ASSERT_GT(step, 0);

    // One wheel event and the movement expected from it.
    struct Case {
        int delta;
        int moved;  // in steps, positive toward the last row
    };
    // Only whole notches count and the rest is dropped toward zero: -359 / 120 gives 2 steps, -119
    // gives none. Nothing is carried over to the next event either; carried over, -119 + 60 - 359
    // = -418 would make the last case 3 steps.
    const std::vector<Case> cases{{-120, 1}, {-240, 2}, {120, -1}, {-119, 0}, {60, 0}, {-359, 2}};
    // The bare viewport, a label deep inside a row and the scroll bar itself. The last would
    // scroll by Qt's own rule if it were left to handle the wheel, so it has to follow the same
    // steps as the others.
    QWidget* targets[] = {area->viewport(), w.cat_buttons().at("k3")->label(), bar};
    int round = 0;
    for (QWidget* target : targets) {
        for (const auto& c : cases) {
            // Starts from the middle so that there is room in both directions and the ends of the
            // range do not cut a movement short.
            bar->setValue(bar->maximum() / 2);
            const int before = bar->value();
            // Lets the lock timer run down a little; without the wait a restarted timer could not
            // be told from one that was left alone.
            QTest::qWait(30);
            const int remaining_before = MainWindowPeer::lock_job(w).remainingTime();
            send_wheel(target, c.delta);
            EXPECT_EQ(bar->value() - before, c.moved * step) << round << " delta " << c.delta;
            // The lock timer started again from the full time.
            EXPECT_GT(MainWindowPeer::lock_job(w).remainingTime(), remaining_before) << round;
            // Allows 25 ms for the time that passes between the restart and this reading.
            EXPECT_GE(MainWindowPeer::lock_job(w).remainingTime(), 20000 - 25) << round;
        }
        ++round;
    }

    // Many passes of the pointer over the list do not remove the hook.
    for (int i = 0; i < 20; ++i) {
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(area, &enter);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(area, &leave);
    }
    // Time runs off the lock timer again, so the restart below can be seen.
    QTest::qWait(30);
    const int remaining_before = MainWindowPeer::lock_job(w).remainingTime();
    send_wheel(w.tree()->viewport(), -120);  // outside the list: the list stays
    EXPECT_GT(MainWindowPeer::lock_job(w).remainingTime(), remaining_before);
}

TEST_F(MainFrameTest, LongDataPathWrapsInsideTheFixedSidebar) {
    auto& w = open_window(/*show=*/true);
    // The label is filled from this global path, so it is set before _show_data_path is called.
    app::DATA_FILE = std::filesystem::path(
        "/very/long/folder/name/that/keeps/going/and/going/"
        "for/a/while/passwords_vault_file.dat");
    w._show_data_path();  // as after a change of location
    // Lets the pending layout run, so that the widths read below belong to the new text.
    QCoreApplication::processEvents();
    // More than one line break means at least three lines. Taking the breaks out again must give
    // the whole path, so wrapping may add breaks but not drop or shorten anything.
    EXPECT_GT(w.data_path_lbl()->text().count('\n'), 1);
    // Shown with the system's own separators.
    EXPECT_EQ(w.data_path_lbl()->text().remove('\n'),
              QDir::toNativeSeparators(
                  QStringLiteral("/very/long/folder/name/that/keeps/going/and/going/for/a/while/"
                                 "passwords_vault_file.dat")));
    EXPECT_EQ(w.findChild<QWidget*>("sidebar")->width(), 200);
    EXPECT_LE(w.data_path_lbl()->width(), 200);
}

TEST_F(MainFrameTest, KeyboardShortcuts) {
    load_lists(store(), Json::array({standard_entry("web", "alpha", "u", "pa"),
                                     standard_entry("pc", "beta", "u", "pb")}));
    auto& w = open_window(/*show=*/true);
    QApplication::setActiveWindow(&w);
    // Focus and shortcuts work only in the active window, so everything below depends on this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));

    // Ctrl+F from the list: focus to the search field with its whole text selected.
    w.search_entry()->setText("alp");
    // The focus is moved to the list first, so that finding it in the search field afterwards
    // proves the shortcut moved it.
    w.tree()->setFocus();
    QTest::keyClick(w.tree(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(w.search_entry()->hasFocus());
    EXPECT_EQ(w.search_entry()->selectedText(), "alp");

    // Escape there empties the search; the list shows the whole category again.
    QTest::keyClick(w.search_entry(), Qt::Key_Escape);
    EXPECT_EQ(w.search_var(), "");
    EXPECT_EQ(shown_indexes(w), (std::vector<int>{0, 1}));

    // Delete, Return and Ctrl+C in the list with nothing selected: "選択なし" each time.
    w.tree()->setFocus();
    QTest::keyClick(w.tree(), Qt::Key_Delete);
    QTest::keyClick(w.tree(), Qt::Key_Return);
    QTest::keyClick(w.tree(), Qt::Key_C, Qt::ControlModifier);
    // Three boxes, one for each key press above; a key that did nothing or asked twice would
    // change the number.
    const auto infos = dialogs->of_kind(Kind::info);
    ASSERT_EQ(infos.size(), 3u);
    for (const auto& call : infos)
        EXPECT_EQ(call.title, QStringLiteral("選択なし"));

    // Ctrl+C with a row selected copies its password.
    select_row(w, 1);
    QTest::keyClick(w.tree(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "pb");

    // Return and a double click open the selected entry; Delete asks before deleting.
    std::vector<std::size_t> opened;
    ui::MainWindowOpeners openers;
    // The opener only records the store index it is given. It holds a reference to the local
    // vector, so it must not be called after this test returns.
    openers.open_detail = [&](ui::MainWindow&, std::size_t idx) { opened.push_back(idx); };
    w.set_openers(openers);
    select_row(w, 1);
    QTest::keyClick(w.tree(), Qt::Key_Return);
    const QRect cell = w.tree()->visualRect(w.tree_model()->index(0, 1));
    // A single click comes first and must not open anything: the expected list holds 1 from Return
    // and 0 from the double click, with nothing between them.
    QTest::mouseClick(w.tree()->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(w.tree()->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(opened, (std::vector<std::size_t>{1, 0}));
    select_row(w, 0);
    // The answer is queued before the key press because the question is asked and answered while
    // the key is being handled. With "no" the box is counted but both entries stay.
    dialogs->yes_no_answers.push_back(false);
    QTest::keyClick(w.tree(), Qt::Key_Delete);
    EXPECT_EQ(dialogs->of_kind(Kind::yes_no).size(), 1u);
    EXPECT_EQ(store().entries().size(), 2u);
}

TEST_F(MainFrameTest, ButtonsWithoutTheirWindowAreDisabledAndOpenersGetTheirArguments) {
    load_lists(store(), Json::array({standard_entry("web", "w", "u")}));
    {
        // The program's openers: the entry dialog, the settings menu and the category manager.
        auto& defaults = open_window();
        EXPECT_TRUE(defaults.add_button()->isEnabled());
        EXPECT_TRUE(defaults.detail_button()->isEnabled());
        EXPECT_TRUE(defaults.settings_button()->isEnabled());
        EXPECT_TRUE(defaults.edit_categories_button()->isEnabled());
    }
    // An empty set of openers: each button that needs one is disabled, while delete and copy work
    // inside the main window and stay enabled.
    auto& w = open_window(/*show=*/false, ui::MainWindowOpeners{});
    for (QPushButton* b :
         {w.add_button(), w.export_button(), w.import_button(), w.settings_button(),
          w.edit_categories_button(), w.change_location_button(), w.detail_button()}) {
        EXPECT_FALSE(b->isEnabled()) << b->text().toStdString();
    }
    EXPECT_TRUE(w.delete_button()->isEnabled());
    EXPECT_TRUE(w.copy_button()->isEnabled());

    std::vector<std::string> calls;
    // Each opener adds a line to one shared list, so a single comparison at the end checks which
    // opener ran, in what order and with which argument.
    ui::MainWindowOpeners o;
    o.open_add = [&](ui::MainWindow&, const std::string& cat) { calls.push_back("add " + cat); };
    o.open_manage_categories = [&](ui::MainWindow&) { calls.push_back("categories"); };
    o.open_settings_menu = [&](ui::MainWindow&) { calls.push_back("settings"); };
    o.export_flow = [&](ui::MainWindow&) { calls.push_back("export"); };
    o.import_flow = [&](ui::MainWindow&) { calls.push_back("import"); };
    o.change_data_location = [&](ui::MainWindow&) { calls.push_back("location"); };
    // This opener gets the current minutes and a callback for the new value. Calling save(5) has
    // to change both the window's own setting and the stored one, which are checked separately
    // below.
    o.open_auto_lock_settings = [&](ui::MainWindow&, int current, std::function<void(int)> save) {
        calls.push_back("lock " + std::to_string(current));
        save(5);
    };
    // Setting the openers on a window that is already open enables their buttons, otherwise the
    // clicks below would have no effect.
    w.set_openers(o);
    QTest::mouseClick(w.add_button(), Qt::LeftButton);  // "all": the fallback category
    // With a real category selected its key goes to the opener: "add pc", where the click under
    // "all" gave "add other".
    MainWindowPeer::select_cat(w, "pc");
    QTest::mouseClick(w.add_button(), Qt::LeftButton);
    QTest::mouseClick(w.edit_categories_button(), Qt::LeftButton);
    QTest::mouseClick(w.settings_button(), Qt::LeftButton);
    QTest::mouseClick(w.export_button(), Qt::LeftButton);
    QTest::mouseClick(w.import_button(), Qt::LeftButton);
    QTest::mouseClick(w.change_location_button(), Qt::LeftButton);
    w._open_auto_lock_settings();
    EXPECT_EQ(calls, (std::vector<std::string>{"add other", "add pc", "categories", "settings",
                                               "export", "import", "location", "lock 0"}));
    EXPECT_EQ(w.auto_lock_minutes(), 5);
    EXPECT_EQ(app::load_auto_lock_minutes(), 5);
    EXPECT_FALSE(w.detail_button()->isEnabled());  // its opener is still unset
}

TEST_F(MainFrameTest, TitleAndSize) {
    auto& w = open_window();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("パスワードマネージャー"));
    EXPECT_EQ(w.size(), QSize(1300, 600));
}

}  // namespace
}  // namespace kiv::test

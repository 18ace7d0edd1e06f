// The password check-up behind the settings menu's last item: the groups with their counts, rows
// that show title and user but never a password, one line when nothing is found, a double click
// or Return that opens the entry dialog, after whose save the check-up runs again and the list
// stays where it was.

#include "ui/settings/password_checkup_dialog.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTreeView>

#include "base/clock.h"
#include "ui/entry/entry_dialog.h"
#include "ui/entry/field_set_form.h"
#include "ui/main/main_window_test_helpers.h"
#include "ui/settings/checkup_list_model.h"
#include "ui/settings/password_checkup_dialog_peer.h"

namespace kiv::test {
namespace {

// Each test loads entries into the fixture's store, opens the check-up on the main window and
// reads the result through the list's model, which has groups on top, entries below them and one
// more level for sets of equal passwords. The first test goes through the settings menu; the
// others construct the dialog directly. A fixed clock decides which entries count as old and which
// cards as expiring, so dates in the test data only make sense against it. Tests that save an
// entry read the same model again afterwards, so the check-up has to refill it in place.
template <typename T>
T* visible() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* t = qobject_cast<T*>(w); t != nullptr && t->isVisible()) return t;
    }
    return nullptr;
}

using Model = ui::CheckupListModel;

// Reads the display text of one cell. An invalid index yields an empty string, so a missing row
// shows up as a failed comparison and not as a crash.
QString text(const QAbstractItemModel* m, const QModelIndex& parent, int row, int column = 0) {
    return m->index(row, column, parent).data().toString();
}

// Collects the top-level rows only; a group's count is part of its text, so one comparison covers
// order, names and counts.
std::vector<QString> group_texts(const QTreeView* tree) {
    std::vector<QString> out;
    for (int i = 0; i < tree->model()->rowCount(); ++i)
        out.push_back(text(tree->model(), {}, i));
    return out;
}

// Every text of every row, for the check that no password shows.
QString all_text(const QAbstractItemModel* m, const QModelIndex& parent = {}) {
    // Walks depth first: a row's cells, then its children, which hang from column 0. The bar after
    // each cell keeps two neighbouring texts from joining into a match that no single cell holds.
    QString out;
    for (int r = 0; r < m->rowCount(parent); ++r) {
        for (int c = 0; c < m->columnCount(parent); ++c)
            out += text(m, parent, r, c) + QLatin1Char('|');
        out += all_text(m, m->index(r, 0, parent));
    }
    return out;
}

// The expiry is stored exactly as given, so a test can pass an empty or unreadable one. The update
// date lies two weeks before the fixed clock, which keeps age out of the result unless a test
// overwrites it.
Json card_with_expiry(const std::string& site, const std::string& expiry) {
    Json e = card_entry("4111111111111111", "TARO");
    e["site"] = site;
    e["expiry_mm_yy"] = expiry;
    e["updated"] = "2026-06-01 10:00";
    return e;
}

class PasswordCheckupTest : public MainWindowFixture {
protected:
    // The clock is pinned so that verdicts on age and expiry stay the same whatever day the tests
    // run.
    void SetUp() override {
        MainWindowFixture::SetUp();
        // 15 June 2026, midday UTC.
        Clock::set_source([] { return Clock::TimePoint(std::chrono::seconds(1781524800)); });
    }
    void TearDown() override {
        // The clock source is static and outlives the fixture object, so it is dropped here;
        // otherwise the fixed date would carry over into later tests.
        Clock::set_source({});
        MainWindowFixture::TearDown();
    }
};

// Each entry is built to land in one group or in none. The two that share a strong password form
// the reuse group, "abc" is weak, and the one last updated on 2024-01-01 is about two and a half
// years old. Of the five cards only three are listed: 12/30 is more than four years away, and the
// one without an expiry has nothing to judge.
TEST_F(PasswordCheckupTest, GroupsWithCountsAndNoPasswordShown) {
    Json old_card = card_with_expiry("MASTER 4444", "");  // no expiry typed: not listed
    old_card["updated"] = "2019-01-01 10:00";             // and no password to change: not old
    load_lists(
        store(),
        Json::array({standard_entry("web", "shop.example", "taro", "Shared-Pass-2026!", "",
                                    "2026-06-01 10:00"),
                     standard_entry("web", "mail.example", "hanako", "Shared-Pass-2026!", "",
                                    "2026-06-01 10:00"),
                     standard_entry("web", "weak.example", "jiro", "abc", "", "2026-06-01 10:00"),
                     standard_entry("web", "old.example", "saburo", "Fine-Password-77", "",
                                    "2024-01-01 10:00"),
                     card_with_expiry("VISA 1111", "01/26"), card_with_expiry("JCB 2222", "いつか"),
                     card_with_expiry("AMEX 3333", "12/30"),
                     card_with_expiry("DINERS 5555", "2026年7月"), old_card}));
    ui::MainWindow& w = open_window(true);
    MainWindowPeer::open_settings_menu(w);
    flush_events();
    // The menu's last item.
    auto* menu = visible<QDialog>();
    // Any visible top-level QDialog matches this lookup, so it relies on the menu being the only
    // one open at this point.
    ASSERT_NE(menu, nullptr);
    const auto buttons = menu->findChildren<QPushButton*>();
    auto item = std::find_if(buttons.begin(), buttons.end(), [](QPushButton* b) {
        return b->text() == QStringLiteral("🩺 パスワードの点検");
    });
    ASSERT_NE(item, buttons.end());
    QTest::mouseClick(*item, Qt::LeftButton);
    flush_events();
    auto* d = visible<ui::PasswordCheckupDialog>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("パスワードの点検"));
    // The list has the focus, but no row looks picked.
    ASSERT_TRUE(QTest::qWaitForWindowActive(d));
    ASSERT_TRUE(d->tree()->hasFocus());
    EXPECT_FALSE(d->tree()->currentIndex().isValid());
    EXPECT_FALSE(d->tree()->selectionModel()->hasSelection());
    EXPECT_FALSE(d->nothing_found_label()->isVisible());
    const QAbstractItemModel* m = d->tree()->model();
    // The reuse count is the number of entries, not of sets: one shared password on two entries
    // gives 2. The 2019 card does not raise the third count, which stays at 1.
    EXPECT_EQ(group_texts(d->tree()),
              (std::vector<QString>{QStringLiteral("同じパスワードを使い回している（2件）"),
                                    QStringLiteral("弱いパスワード（1件）"),
                                    QStringLiteral("1年以上更新していない（1件）"),
                                    QStringLiteral("カードの有効期限（3件）")}));
    // The reuse group has one level more than the others: group, then a row for each shared
    // password, then the entries that use it.
    const QModelIndex shared = m->index(0, 0, m->index(0, 0));
    EXPECT_EQ(shared.data().toString(), QStringLiteral("同じパスワード（2件）"));
    ASSERT_EQ(m->rowCount(shared), 2);
    EXPECT_EQ(text(m, shared, 0, 0), QStringLiteral("shop.example"));
    EXPECT_EQ(text(m, shared, 0, 1), QStringLiteral("taro"));
    EXPECT_EQ(text(m, shared, 1, 0), QStringLiteral("mail.example"));
    // The weak group says first what weak means.
    const QModelIndex weak = m->index(1, 0);
    // Two rows for a count of one: row 0 is the explanation, so the group's entries start at row
    // 1.
    ASSERT_EQ(m->rowCount(weak), 2);
    EXPECT_EQ(text(m, weak, 0),
              QStringLiteral("よく使われるもの、または長さと文字の種類から見た強さが 64 "
                             "ビット未満のもの"));
    // The explanation cannot be selected, since there is no entry behind it to open.
    EXPECT_FALSE(m->flags(m->index(0, 0, weak)) & Qt::ItemIsSelectable);
    EXPECT_EQ(text(m, weak, 1, 0), QStringLiteral("weak.example"));
    // The figure fits three lower-case letters at log2(26), about 4.7 bits each: 3 × 4.7 is
    // roughly 14, far below the limit of 64.
    EXPECT_EQ(text(m, weak, 1, 2), QStringLiteral("推定 14 ビット"));
    const QModelIndex cards = m->index(3, 0);
    // Cards have no explanation row, so entries start at row 0, in the order they were loaded. The
    // card valid until July 2026 is listed although it has not expired yet in mid-June.
    ASSERT_EQ(m->rowCount(cards), 3);
    EXPECT_EQ(text(m, cards, 0, 0), QStringLiteral("VISA 1111"));
    EXPECT_EQ(text(m, cards, 0, 2), QStringLiteral("2026年1月に期限切れ"));
    EXPECT_EQ(text(m, cards, 1, 0), QStringLiteral("JCB 2222"));
    EXPECT_EQ(text(m, cards, 1, 2), QStringLiteral("有効期限を読み取れません"));
    EXPECT_EQ(text(m, cards, 2, 0), QStringLiteral("DINERS 5555"));
    EXPECT_EQ(text(m, cards, 2, 2), QStringLiteral("2026年7月まで"));
    // Headings span the row; entry rows do not.
    EXPECT_TRUE(d->tree()->isFirstColumnSpanned(0, {}));
    EXPECT_TRUE(d->tree()->isFirstColumnSpanned(0, m->index(0, 0)));
    EXPECT_TRUE(d->tree()->isFirstColumnSpanned(0, weak));
    EXPECT_FALSE(d->tree()->isFirstColumnSpanned(1, weak));
    const QString shown = all_text(m);
    // The card number is searched for by its first four digits, because "1111" also occurs in the
    // title "VISA 1111", which is allowed to show.
    for (const char* secret : {"Shared-Pass-2026!", "abc", "Fine-Password-77", "4111"})
        EXPECT_FALSE(shown.contains(QString::fromUtf8(secret))) << secret;
    d->close();
}

TEST_F(PasswordCheckupTest, CountsTakeAThousandsSeparator) {
    Json list = Json::array();
    // All entries share one password, so they form a single set, and the group heading and the
    // set's own row must both show 1,234.
    for (int i = 0; i < 1234; ++i) {
        list.push_back(standard_entry("web", "site" + std::to_string(i) + ".example", "u",
                                      "Shared-Pass-2026!", "", "2026-06-01 10:00"));
    }
    load_lists(store(), list);
    ui::MainWindow& w = open_window(true);
    auto* d = new ui::PasswordCheckupDialog(&w);
    flush_events();
    const QAbstractItemModel* m = d->tree()->model();
    EXPECT_EQ(text(m, {}, 0), QStringLiteral("同じパスワードを使い回している（1,234件）"));
    EXPECT_EQ(text(m, m->index(0, 0), 0), QStringLiteral("同じパスワード（1,234件）"));
    d->close();
}

TEST_F(PasswordCheckupTest, NothingFoundIsOneLine) {
    // The password is strong, used once and recent, and the card runs until December 2030, so no
    // group gets an entry.
    load_lists(store(), Json::array({standard_entry("web", "a.example", "u1", "Good-Password-2026",
                                                    "", "2026-06-01 10:00"),
                                     card_with_expiry("AMEX 3333", "12/30")}));
    ui::MainWindow& w = open_window(true);
    // Nothing here calls show(): constructing the dialog is enough for it to appear, as the wait
    // for exposure below confirms.
    auto* d = new ui::PasswordCheckupDialog(&w);
    flush_events();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
    EXPECT_TRUE(d->nothing_found_label()->isVisible());
    EXPECT_EQ(d->nothing_found_label()->text(), QStringLiteral("問題は見つかりませんでした"));
    EXPECT_FALSE(d->tree()->isVisible());
    d->close();
}

TEST_F(PasswordCheckupTest, DoubleClickOpensTheEntryAndASaveRunsTheCheckUpAgain) {
    load_lists(
        store(),
        Json::array(
            {standard_entry("web", "a.example", "u1", "Good-Password-2026", "", "2026-06-01 10:00"),
             standard_entry("web", "weak.example", "jiro", "abc", "", "2026-06-01 10:00")}));
    ui::MainWindow& w = open_window(true);
    auto* d = new ui::PasswordCheckupDialog(&w);
    flush_events();
    // This pointer is read again after the save, so the test also depends on the dialog keeping
    // its model when the check-up reruns.
    const QAbstractItemModel* m = d->tree()->model();
    ASSERT_EQ(text(m, {}, 1), QStringLiteral("弱いパスワード（1件）"));
    // A group row opens nothing.
    PasswordCheckupDialogPeer::_open_entry(*d, m->index(1, 0));
    flush_events();
    EXPECT_EQ(visible<ui::EntryDialog>(), nullptr);

    // Row 1, since row 0 of the weak group is its explanation.
    const QModelIndex row = m->index(1, 0, m->index(1, 0));
    const QRect rect = d->tree()->visualRect(row);
    // A double click as the system delivers it: a click, then the second press.
    QTest::mouseClick(d->tree()->viewport(), Qt::LeftButton, {}, rect.center());
    // The rectangle from visualRect is in viewport coordinates, so the clicks go to the viewport
    // and not to the tree itself.
    QTest::mouseDClick(d->tree()->viewport(), Qt::LeftButton, {}, rect.center());
    flush_events();
    auto* e = visible<ui::EntryDialog>();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->field_form()->field("site")->text(), QStringLiteral("weak.example"));
    // Opened once, not once for the double click and again for the activation.
    const auto windows = QApplication::topLevelWidgets();
    EXPECT_EQ(std::count_if(windows.begin(), windows.end(),
                            [](QWidget* t) {
                                return qobject_cast<ui::EntryDialog*>(t) != nullptr &&
                                       t->isVisible();
                            }),
              1);
    // The new password is strong and differs from the one on a.example, so the entry leaves the
    // weak group without entering the reuse group.
    e->field_form()->secret_field()->setText(QStringLiteral("Much-Better-Password-9"));
    QTest::mouseClick(e->save_button(), Qt::LeftButton);
    flush_events();
    // Nothing is left to find.
    EXPECT_EQ(text(m, {}, 1), QStringLiteral("弱いパスワード（0件）"));
    // Emptied groups stay in the model with a count of 0, which is why row 1 can still be read
    // while the label takes over the display.
    EXPECT_TRUE(d->nothing_found_label()->isVisible());
    EXPECT_EQ(store().entries()[1].text("password"), "Much-Better-Password-9");
    d->close();
}

// Return and Enter on a row open it as a double click does; on a heading they do nothing, and
// the dialog stays open.
TEST_F(PasswordCheckupTest, ReturnOpensTheEntry) {
    load_lists(
        store(),
        Json::array(
            {standard_entry("web", "weak.example", "jiro", "abc", "", "2026-06-01 10:00"),
             standard_entry("web", "weak2.example", "ken", "abcd", "", "2026-06-01 10:00")}));
    ui::MainWindow& w = open_window(true);
    auto* d = new ui::PasswordCheckupDialog(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(d));
    QTreeView* tree = d->tree();
    const QAbstractItemModel* m = tree->model();
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        tree->setCurrentIndex(m->index(1, 0));  // the weak group's heading
        // Qt reports the main key as Key_Return and the one on the number pad as Key_Enter, the
        // latter together with the keypad modifier.
        QTest::keyClick(tree, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        flush_events();
        EXPECT_EQ(visible<ui::EntryDialog>(), nullptr) << key;
        ASSERT_TRUE(d->isVisible()) << key;
        // From the first entry down to the second.
        tree->setCurrentIndex(m->index(1, 0, m->index(1, 0)));
        // Moving by key shows that the row reached with the keyboard is the one that opens, not
        // the one set by the call above.
        QTest::keyClick(tree, Qt::Key_Down);
        ASSERT_EQ(tree->currentIndex().data().toString(), QStringLiteral("weak2.example"));
        QTest::keyClick(tree, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        flush_events();
        auto* e = visible<ui::EntryDialog>();
        ASSERT_NE(e, nullptr) << key;
        EXPECT_EQ(e->field_form()->field("site")->text(), QStringLiteral("weak2.example"));
        // Rejecting leaves the entry unchanged and therefore weak, so the second key meets the
        // same list.
        e->reject();
        flush_events();
        ASSERT_TRUE(d->isVisible()) << key;
    }
    d->close();
}

// After a save the list stays where it was: the same scroll position, the same entry picked, or
// the one now in its place when it left the group.
TEST_F(PasswordCheckupTest, ASaveKeepsTheScrollPositionAndThePick) {
    Json list = Json::array();
    // Every password is different, so the reuse group stays empty, and all 80 entries are weak.
    // Entry i sits at row i + 1 below the explanation: weak0 at row 1, weak79 at row 80.
    for (int i = 0; i < 80; ++i) {
        list.push_back(standard_entry("web", "weak" + std::to_string(i) + ".example",
                                      "user" + std::to_string(i), "pw" + std::to_string(i), "",
                                      "2026-06-01 10:00"));
    }
    load_lists(store(), list);
    ui::MainWindow& w = open_window(true);
    auto* d = new ui::PasswordCheckupDialog(&w);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
    QTreeView* tree = d->tree();
    const QAbstractItemModel* m = tree->model();
    const QModelIndex weak = m->index(1, 0);
    QScrollBar* bar = tree->verticalScrollBar();
    // Without enough rows to scroll, the position checks below would pass trivially.
    ASSERT_GT(bar->maximum(), 40);

    // Opens the entry at a row of the weak group, changes one field and saves. Returns the scroll
    // position from before the dialog opened, or -1 when no entry dialog came up; -1 never equals
    // a real scroll position, so the comparisons after it fail.
    const auto save = [&](int row, const char* field, const QString& value) {
        const QModelIndex picked = m->index(row, 0, weak);
        // Centring comes first, so that making the row current does not scroll any further. The
        // position is read only after both calls.
        tree->scrollTo(picked, QAbstractItemView::PositionAtCenter);
        tree->setCurrentIndex(picked);
        const int scroll = bar->value();
        QTest::keyClick(tree, Qt::Key_Return);
        flush_events();
        auto* e = visible<ui::EntryDialog>();
        if (e == nullptr) return -1;
        if (std::string(field) == "password") {
            e->field_form()->secret_field()->setText(value);
        } else {
            e->field_form()->field(field)->setText(value);
        }
        QTest::mouseClick(e->save_button(), Qt::LeftButton);
        flush_events();
        return scroll;
    };

    // The entry stays in the group: it stays picked, the list does not move.
    int scroll = save(40, "user", QStringLiteral("renamed"));
    ASSERT_GT(scroll, 0);
    EXPECT_EQ(bar->value(), scroll);
    EXPECT_EQ(tree->currentIndex().siblingAtColumn(1).data().toString(), QStringLiteral("renamed"));
    EXPECT_EQ(tree->selectionModel()->selectedRows().size(), 1);
    EXPECT_TRUE(tree->selectionModel()->isRowSelected(40, weak));

    // It leaves the group: the next one, now in its place, is picked.
    scroll = save(40, "password", QStringLiteral("Much-Better-Password-9"));
    EXPECT_EQ(text(m, {}, 1), QStringLiteral("弱いパスワード（79件）"));
    EXPECT_EQ(bar->value(), scroll);
    EXPECT_EQ(tree->currentIndex().data().toString(), QStringLiteral("weak40.example"));
    EXPECT_TRUE(tree->selectionModel()->isRowSelected(40, weak));

    // The last one leaves: the one before it is picked.
    scroll = save(79, "password", QStringLiteral("Another-Good-Password-8"));
    EXPECT_EQ(tree->currentIndex().data().toString(), QStringLiteral("weak78.example"));
    EXPECT_TRUE(tree->selectionModel()->isRowSelected(78, weak));
    d->close();
}

}  // namespace
}  // namespace kiv::test

// The entry list of the main window: search, sorting, counts, delete and the footer status.

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QTreeView>
#include <QWindow>
#include <optional>

#include "app/data_file.h"
#include "ui/main/category_row.h"
#include "ui/main/entry_list_model.h"
#include "ui/main/main_window_test_helpers.h"
#include "ui/main/search_terms.h"
#include "ui/support/input_fields.h"

namespace kiv::test {
namespace {

using ui::EntryListModel;
using Kind = DialogCall::Kind;

// The count beside a category in the sidebar, as text. A category without entries gives an empty
// string instead of "0"; a key without a row makes at() throw.
QString count_of(ui::MainWindow& w, const std::string& key) {
    return w.cat_buttons().at(key)->count()->text();
}

TEST(SearchTerms, LowerCasesSplitsAtAnySpaceAndKeepsFullWidth) {
    // Tab and the ideographic space U+3000 separate terms like a plain space, and the spaces at
    // both ends leave no empty terms behind.
    EXPECT_EQ(ui::search_terms("  AB\u3000cd\tEf  "), (std::vector<std::string>{"ab", "cd", "ef"}));
    // Text made only of spaces gives no terms at all, which the list treats as no search: every
    // entry is shown.
    EXPECT_TRUE(ui::search_terms(" \u3000 \u3000").empty());
    // Full-width letters are lower-cased but stay full-width, so this term does not match a plain
    // "ab".
    EXPECT_EQ(ui::search_terms("ＡＢ"), (std::vector<std::string>{"ａｂ"}));
    EXPECT_EQ(ui::search_terms("ÄÖ"), (std::vector<std::string>{"äö"}));
}

class MainListTest : public MainWindowFixture {};

// One table of search texts against a small vault, each with the store indexes it must show.
TEST_F(MainListTest, SearchMatchesEveryTermAnywhereInTheSearchText) {
    load_lists(store(), Json::array({
                            standard_entry("web", "ab", "cd", "pw1"),                        // 0
                            standard_entry("web", "Ab", "xyz", "zzsecret"),                  // 1
                            standard_entry("sns", "mail", "cd ab", "pw2"),                   // 2
                            card_entry("4111111111119876", "TARO"),                          // 3
                            bank_entry("みずほ", "渋谷", "7654321"),                         // 4
                            standard_entry("other", "note only", "u", "p", "合言葉は　山"),  // 5
                        }));
    auto& w = open_window();
    // A search text and the store indexes it must leave in the list, in display order.
    struct Case {
        QString text;
        std::vector<int> shown;
    };
    // The fields are joined with nothing between them, so entry 0 gives "abcd" and contains "bc".
    // Each term may match anywhere on its own: "cd ab" finds entry 0 as well as entry 2, although
    // only entry 2 holds it as one piece.
    const std::vector<Case> cases{
        {"", {0, 1, 2, 3, 4, 5}},
        {"   \u3000 ", {0, 1, 2, 3, 4, 5}},
        {"bc", {0}},             // across the end of site and the start of user
        {"AB", {0, 1, 2}},       // case-insensitive
        {"cd ab", {0, 2}},       // both terms, any order
        {"ab\u3000cd", {0, 2}},  // ideographic space separates terms
        {"ＡＢ", {}},            // full-width letters are not folded
        {"zzsecret", {1}},       // the password is searched though never shown
        {"9876", {3}},           // card number
        {"7654321", {4}},        // account number
        {"渋谷", {4}},
        {"合言葉", {5}},  // note
        {"nothing-like-this", {}},
    };
    EXPECT_EQ(check_fields_of(&w, w.windowTitle()), 0);  // no length limit on the search
    // Each text replaces the one before and takes effect at once, so the cases do not depend on
    // their order.
    for (const auto& c : cases) {
        w.search_entry()->setText(c.text);
        EXPECT_EQ(shown_indexes(w), c.shown) << c.text.toStdString();
        // Only the first number follows the search; the total stays at 6 even when nothing
        // matches.
        EXPECT_EQ(w.count_label()->text(),
                  QStringLiteral("%1 件表示 / 合計 6 件").arg(c.shown.size()))
            << c.text.toStdString();
    }
}

TEST_F(MainListTest, CategoryAndSearchCombineAndTheCountLineShowsBoth) {
    Json entries = Json::array();
    // Every fifth entry goes to "sns": 0, 5, 10, 15 and 20, five in all; the other twenty are
    // "web".
    for (int i = 0; i < 25; ++i) {
        entries.push_back(
            standard_entry(i % 5 == 0 ? "sns" : "web", "site" + std::to_string(i), "user"));
    }
    load_lists(store(), entries);
    auto& w = open_window();
    EXPECT_EQ(w.count_label()->text(), QStringLiteral("25 件表示 / 合計 25 件"));
    w.search_entry()->setText("site1");    // site1, site10..19
    MainWindowPeer::select_cat(w, "sns");  // of those, 10 and 15
    EXPECT_EQ(shown_indexes(w), (std::vector<int>{10, 15}));
    EXPECT_EQ(w.search_var(), QStringLiteral("site1"));  // the search survives the selection
    EXPECT_EQ(w.count_label()->text(), QStringLiteral("2 件表示 / 合計 25 件"));
    // Back on "all", only the search still filters: site1 and site10 to site19 make 11.
    MainWindowPeer::select_cat(w, "all");
    EXPECT_EQ(w.count_label()->text(), QStringLiteral("11 件表示 / 合計 25 件"));
}

TEST_F(MainListTest, SidebarCountsFollowEveryChange) {
    auto& w = open_window();
    // An empty vault: "0" for all, nothing for the categories.
    EXPECT_EQ(count_of(w, "all"), "0");
    EXPECT_EQ(count_of(w, "web"), "");
    EXPECT_EQ(w.count_label()->text(), QStringLiteral("0 件表示 / 合計 0 件"));

    // No index means a new entry. The store is changed behind the window's back, so the counts
    // stay old until _refresh_list.
    store().upsert_entry(std::nullopt, standard_entry("web", "a", "u"));
    store().upsert_entry(std::nullopt, standard_entry("web", "b", "u"));
    Json no_category = standard_entry("", "c", "u");  // counts under the fallback ("other")
    store().upsert_entry(std::nullopt, no_category);
    w._refresh_list();
    EXPECT_EQ(count_of(w, "all"), "3");
    EXPECT_EQ(count_of(w, "web"), "2");
    EXPECT_EQ(count_of(w, "other"), "1");
    MainWindowPeer::select_cat(w, "other");
    // The entry without a category is not only counted under "other" but listed there too, with
    // its store index 2.
    EXPECT_EQ(shown_indexes(w), (std::vector<int>{2}));

    // Deleting the only entry of a category takes its count away.
    select_row(w, 0);
    dialogs->yes_no_answers.push_back(true);
    MainWindowPeer::delete_entry(w);
    EXPECT_EQ(count_of(w, "other"), "");
    EXPECT_EQ(count_of(w, "all"), "2");
    // "other" is still the selected category, so nothing is shown although two entries remain.
    EXPECT_EQ(w.count_label()->text(), QStringLiteral("0 件表示 / 合計 2 件"));
}

TEST_F(MainListTest, HeadingClicksCycleAndSortStablyByCodePoint) {
    load_lists(store(), Json::array({
                            standard_entry("web", "b", "1"),   // 0
                            standard_entry("web", "B", "2"),   // 1
                            standard_entry("web", "a", "3"),   // 2
                            standard_entry("web", "b", "4"),   // 3
                            standard_entry("web", "か", "5"),  // 4 (hiragana)
                            standard_entry("web", "カ", "6"),  // 5 (katakana)
                            standard_entry("web", "b", "7"),   // 6
                        }));
    auto& w = open_window(/*show=*/true);
    QHeaderView* header = w.tree()->header();
    // Clicks ten pixels in from the left edge of the column, away from the border, where a press
    // would start a resize instead of a sort.
    auto click_heading = [&](int column) {
        const QPoint at(header->sectionViewportPosition(column) + 10, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    };
    // Reads the headings again on each call, because the triangle is part of the heading text and
    // moves with the sort.
    auto headings = [&] {
        std::vector<QString> out;
        for (int c = 0; c < EntryListModel::COLUMN_COUNT; ++c)
            out.push_back(w.tree_model()->headerData(c, Qt::Horizontal).toString());
        return out;
    };

    EXPECT_EQ(shown_indexes(w), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));  // store order
    EXPECT_EQ(headings()[1], QStringLiteral("サービス名"));

    click_heading(1);  // ascending: "B" < "a" < "b" < "か" < "カ"; equal keys in store order
    EXPECT_EQ(shown_indexes(w), (std::vector<int>{1, 2, 0, 3, 6, 4, 5}));
    EXPECT_EQ(headings()[1], QStringLiteral("サービス名 ▲"));

    // Not the ascending list turned round: that would put the three "b" entries in the order 6, 3,
    // 0. They stay 0, 3, 6.
    click_heading(1);  // descending, equal keys still in store order
    EXPECT_EQ(shown_indexes(w), (std::vector<int>{5, 4, 0, 3, 6, 2, 1}));
    EXPECT_EQ(headings()[1], QStringLiteral("サービス名 ▼"));

    // The third click goes back to ascending; clicking a heading does not return to the store
    // order.
    click_heading(1);
    EXPECT_EQ(shown_indexes(w), (std::vector<int>{1, 2, 0, 3, 6, 4, 5}));
    EXPECT_EQ(headings()[1], QStringLiteral("サービス名 ▲"));

    click_heading(2);  // another column starts ascending and takes the triangle
    EXPECT_EQ(*w.sort_col(), "user");
    EXPECT_FALSE(w.sort_reverse());
    EXPECT_EQ(headings()[1], QStringLiteral("サービス名"));
    EXPECT_EQ(headings()[2], QStringLiteral("ユーザー名 / メール ▲"));

    // The sort holds while searching.
    MainWindowPeer::sort_by(w, "site");
    w.search_entry()->setText("b");
    // The search ignores case but the sort does not: "B", entry 1, is found and comes before the
    // three "b" entries. The category key is not searched, or "web" would have matched them all.
    EXPECT_EQ(shown_indexes(w), (std::vector<int>{1, 0, 3, 6}));
}

// A double-click (two presses in quick succession) as the platform delivers it: through the
// window, at `pos` in `target`.
void double_click(QWidget* target, QPoint pos, Qt::MouseButton button = Qt::LeftButton) {
    // The native window exists only once the widget has been shown, so callers open the window
    // with show set to true.
    QWindow* window = target->window()->windowHandle();
    // A failed ASSERT leaves only this helper, and the calling test goes on; it also requires the
    // helper to return void.
    ASSERT_NE(window, nullptr);
    // The position goes from the target to the screen and from there to the window, because the
    // event is sent to the window and not to the widget.
    QTest::mouseDClick(window, button, {}, window->mapFromGlobal(target->mapToGlobal(pos)));
}

TEST_F(MainListTest, EveryLeftClickOnAHeadingCountsAlsoWithinADoubleClick) {
    load_lists(store(),
               Json::array({standard_entry("web", "b", "1"), standard_entry("web", "a", "2"),
                            standard_entry("web", "c", "3")}));
    auto& w = open_window(/*show=*/true);
    QHeaderView* header = w.tree()->header();
    const QPoint site(header->sectionViewportPosition(1) + 20, header->height() / 2);

    double_click(header->viewport(), site);  // ascending, then descending
    // Checked before the next line reads the value, since no column is set until a heading has
    // been clicked.
    ASSERT_TRUE(w.sort_col().has_value());
    EXPECT_EQ(*w.sort_col(), "site");
    EXPECT_TRUE(w.sort_reverse());
    // Descending by site: "c" is entry 2, "b" entry 0 and "a" entry 1.
    EXPECT_EQ(shown_indexes(w), (std::vector<int>{2, 0, 1}));
    EXPECT_EQ(w.tree_model()->headerData(1, Qt::Horizontal).toString(),
              QStringLiteral("サービス名 ▼"));

    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, site);  // ascending
    // Three presses in a row since the descending state above: the single click gives ascending,
    // the double click descending and then ascending again. If its second press were lost, the
    // sort would end descending.
    double_click(header->viewport(), site);                           // descending, ascending
    EXPECT_FALSE(w.sort_reverse());
    EXPECT_EQ(shown_indexes(w), (std::vector<int>{1, 0, 2}));

    // Other buttons do not sort.
    double_click(header->viewport(), site, Qt::RightButton);
    double_click(header->viewport(), site, Qt::MiddleButton);
    EXPECT_FALSE(w.sort_reverse());
}

TEST_F(MainListTest, OnlyALeftDoubleClickOpensAndItDoesSoAnywhereInTheList) {
    load_lists(store(),
               Json::array({standard_entry("web", "a", "1"), standard_entry("web", "b", "2")}));
    auto& w = open_window(/*show=*/true);
    std::vector<std::size_t> opened;
    ui::MainWindowOpeners openers;
    // Records the store index; with no sort and no filter here it equals the display row.
    openers.open_detail = [&](ui::MainWindow&, std::size_t idx) { opened.push_back(idx); };
    w.set_openers(openers);
    QWidget* list = w.tree()->viewport();
    // The centre of the second row, so a left double click there opens index 1.
    const QPoint row1 = w.tree()->visualRect(w.tree_model()->index(1, 1)).center();
    const QPoint below(20, list->height() - 10);  // the empty part under the rows
    // The case table relies on this point being empty; if the rows reached down to it, the "below"
    // cases would test the wrong thing.
    ASSERT_FALSE(w.tree()->indexAt(below).isValid());

    // One double click: what is selected before it, where and with which button it lands, and what
    // must follow.
    struct Case {
        const char* name;
        // Empty means that no row is selected before the click.
        std::optional<int> selected;  // the row selected before
        QPoint at;
        Qt::MouseButton button;
        std::vector<std::size_t> opened;
        std::size_t nothing_selected_boxes;
    };
    // On a row, the left button opens that row even with nothing selected before. Below the rows
    // it opens the selected entry, so the press there must not clear the selection; with none
    // selected the box appears instead. The other buttons neither open an entry nor show a box.
    const std::vector<Case> cases{
        {"left on a row", std::nullopt, row1, Qt::LeftButton, {1}, 0},
        {"right on a row", 0, row1, Qt::RightButton, {}, 0},
        {"middle on a row", 0, row1, Qt::MiddleButton, {}, 0},
        {"left below the rows", 0, below, Qt::LeftButton, {0}, 0},
        {"left below the rows, no selection", std::nullopt, below, Qt::LeftButton, {}, 1},
        {"right below the rows", 0, below, Qt::RightButton, {}, 0},
    };
    for (const auto& c : cases) {
        // Selection, opened entries and dialog calls are all reset, so each case sees only its own
        // effects.
        w.tree()->clearSelection();
        if (c.selected) select_row(w, *c.selected);
        // Emptied in place because the opener holds a reference to this very vector.
        opened.clear();
        dialogs->calls.clear();
        double_click(list, c.at, c.button);
        EXPECT_EQ(opened, c.opened) << c.name;
        const auto infos = dialogs->of_kind(Kind::info);
        EXPECT_EQ(infos.size(), c.nothing_selected_boxes) << c.name;
        for (const auto& info : infos)
            EXPECT_EQ(info.title, QStringLiteral("選択なし")) << c.name;
    }
}

TEST_F(MainListTest, CategoryColumnSortsByNameNotSidebarPosition) {
    // Sidebar order: web, pc, sns, other. Name order: "PC・機器" < "Webサービス" < "メール・SNS" <
    // "未分類".
    load_lists(store(), Json::array({
                            standard_entry("other", "o", "u"),  // 0
                            standard_entry("pc", "p", "u"),     // 1
                            standard_entry("web", "w", "u"),    // 2
                            standard_entry("sns", "s", "u"),    // 3
                        }));
    auto& w = open_window();
    // The key is the category's plain name, without the icon that the cell shows in front of it.
    EXPECT_EQ(MainWindowPeer::sort_key_for(w, "cat", store().entries()[2], "web"), "Webサービス");
    MainWindowPeer::sort_by(w, "cat");
    // By first character: P (U+0050), W (U+0057), メ (U+30E1), 未 (U+672A), which gives pc, web,
    // sns, other.
    EXPECT_EQ(shown_indexes(w), (std::vector<int>{1, 2, 3, 0}));

    // Renaming a category can change the order.
    ASSERT_TRUE(store().rename_category("web", "\U0010FFFF last"));
    w._after_categories_edited();
    EXPECT_EQ(shown_indexes(w), (std::vector<int>{1, 3, 0, 2}));
    // "0" is U+0030, below "P", so the same entry now comes first.
    ASSERT_TRUE(store().rename_category("web", "0 first"));
    // The sort by category is still set, and this call has to apply it again with the new names.
    w._after_categories_edited();
    EXPECT_EQ(shown_indexes(w), (std::vector<int>{2, 1, 3, 0}));
    EXPECT_EQ(w.tree_model()->index(0, 0).data().toString(), QStringLiteral("🌐 0 first"));
}

TEST_F(MainListTest, CellsShowTheFiveColumnsAndStripesFollowDisplayPosition) {
    // The note has spaces at both ends, single and double line breaks and a long tail, so that one
    // cell covers trimming, joining and cutting.
    Json e = standard_entry("web", "サイト", "me@example.com", "pw",
                            "  line one\nline two\n\n" + std::string(40, 'x') + "  ",
                            "2024-05-06 07:08");
    Json second = standard_entry("", "s", "u");  // no category: shown as the fallback's
    load_lists(store(), Json::array({e, second}));
    auto& w = open_window();
    const auto* model = w.tree_model();
    EXPECT_EQ(model->index(0, 0).data().toString(), QStringLiteral("🌐 Webサービス"));
    EXPECT_EQ(model->index(0, 1).data().toString(), QStringLiteral("サイト"));
    EXPECT_EQ(model->index(0, 2).data().toString(), QStringLiteral("me@example.com"));
    // The ends are trimmed and each line break becomes one space, so the two in a row leave two
    // spaces. The text is then cut to 40 characters and an ellipsis added: "line one line two"
    // with its two spaces takes 19, which leaves room for 21 of the 40 x.
    EXPECT_EQ(model->index(0, 3).data().toString(),
              QString::fromStdString("line one line two  " + std::string(21, 'x') + "…"));
    EXPECT_EQ(model->index(0, 4).data().toString(), QStringLiteral("2024-05-06 07:08"));
    EXPECT_EQ(model->index(1, 0).data().toString(), QStringLiteral("📂 未分類"));
    // Even rows are white and odd rows grey. Columns 0 and 3 are read, so the colour does not
    // depend on the column.
    EXPECT_EQ(model->index(0, 0).data(Qt::BackgroundRole).value<QColor>(), QColor("#ffffff"));
    EXPECT_EQ(model->index(1, 3).data(Qt::BackgroundRole).value<QColor>(), QColor("#e3e8ea"));
    // The two entries change places here, but row 0 must still be white and row 1 grey; a colour
    // tied to the entry would have moved with it.
    MainWindowPeer::sort_by(w, "site");  // "s" < "サイト": the stripes stay with the positions
    EXPECT_EQ(shown_indexes(w), (std::vector<int>{1, 0}));
    EXPECT_EQ(model->index(0, 0).data(Qt::BackgroundRole).value<QColor>(), QColor("#ffffff"));
    EXPECT_EQ(model->index(1, 0).data(Qt::BackgroundRole).value<QColor>(), QColor("#e3e8ea"));
}

TEST_F(MainListTest, EveryRefreshLeavesNoRowSelected) {
    load_lists(store(),
               Json::array({standard_entry("web", "a", "u"), standard_entry("web", "b", "u")}));
    auto& w = open_window();
    // Asks the selection model each time, so the number is the current one and not a copy from
    // before the refresh.
    auto selected = [&] { return w.tree()->selectionModel()->selectedRows().size(); };
    // The ways to refresh the list, run in this order on one window. The search is set and then
    // cleared, so that both steps really change the text.
    const std::vector<std::function<void()>> refreshes{
        [&] { w.search_entry()->setText("a"); },
        [&] { w.search_entry()->clear(); },
        [&] { MainWindowPeer::sort_by(w, "site"); },
        [&] { MainWindowPeer::select_cat(w, "web"); },
        [&] { w._refresh_list(); },
    };
    for (std::size_t i = 0; i < refreshes.size(); ++i) {
        // Selects a row again before each refresh; otherwise the zero afterwards would say nothing
        // about that refresh. Row 0 exists at every step, as "a" still matches one entry.
        select_row(w, 0);
        ASSERT_EQ(selected(), 1);
        refreshes[i]();
        EXPECT_EQ(selected(), 0) << "refresh " << i;
    }
}

TEST_F(MainListTest, DeleteAsksWithTheEntryTitleAndRemovesOnlyOnYes) {
    load_lists(store(),
               Json::array({standard_entry("web", "a", "u"), standard_entry("web", "", "u"),
                            standard_entry("web", "c", "u")}));
    auto& w = open_window();
    // Row 1 is the entry with an empty site, so the question has to use the replacement title
    // "(無題)".
    select_row(w, 1);
    // Answers are queued before the call, because delete_entry asks and goes on with the answer
    // before it returns.
    dialogs->yes_no_answers.push_back(false);
    MainWindowPeer::delete_entry(w);
    // The question is the only box: answering "no" brings no further message.
    ASSERT_EQ(dialogs->calls.size(), 1u);
    EXPECT_EQ(dialogs->calls[0].kind, Kind::yes_no);
    EXPECT_EQ(dialogs->calls[0].title, QStringLiteral("削除確認"));
    EXPECT_EQ(dialogs->calls[0].text, QStringLiteral("「(無題)」を削除しますか？"));
    EXPECT_EQ(store().entries().size(), 3u);

    MainWindowPeer::sort_by(w, "site");
    MainWindowPeer::sort_by(w, "site");  // descending: c, a, "" — row 0 is store index 2
    select_row(w, 0);
    dialogs->yes_no_answers.push_back(true);
    MainWindowPeer::delete_entry(w);
    // The remaining entries are "a" and the untitled one, so the display row was turned into store
    // index 2 before deleting. Used directly, row 0 would have removed "a".
    ASSERT_EQ(store().entries().size(), 2u);
    EXPECT_EQ(entry_text(store().entries()[0], "site"), "a");
    EXPECT_EQ(entry_text(store().entries()[1], "site"), "");
    // The descending sort is still on: "a" comes before the empty title, and since the deleted
    // entry was last in the store their indexes 0 and 1 did not shift.
    EXPECT_EQ(shown_indexes(w), (std::vector<int>{0, 1}));
}

TEST_F(MainListTest, NothingSelectedShowsTheBoxAndDoesNothingElse) {
    load_lists(store(), Json::array({standard_entry("web", "a", "u")}));
    auto& w = open_window();
    MainWindowPeer::delete_entry(w);
    MainWindowPeer::copy_selected_secret(w);
    // Asking for the selected index shows the box by itself when nothing is selected. That makes
    // the third call counted below, after those of delete and copy.
    EXPECT_FALSE(MainWindowPeer::selected_idx(w).has_value());
    ASSERT_EQ(dialogs->calls.size(), 3u);
    for (const auto& call : dialogs->calls) {
        EXPECT_EQ(call.kind, Kind::info);
        EXPECT_EQ(call.title, QStringLiteral("選択なし"));
        EXPECT_EQ(call.text, QStringLiteral("エントリを選択してください"));
    }
    EXPECT_EQ(store().entries().size(), 1u);
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
}

TEST_F(MainListTest, ADeleteWhoseSaveFailsKeepsTheEntryListedAndSelected) {
    load_lists(store(),
               Json::array({standard_entry("web", "a", "u"), standard_entry("web", "b", "u"),
                            standard_entry("web", "c", "u")}));
    auto& w = open_window(/*show=*/true);
    TempDir dir;
    // Changed only after the window is open, so the delete is what meets the failing path. The
    // parent folder does not exist, and so the file cannot be created.
    app::DATA_FILE = dir / "no-such-folder" / "vault.dat";  // the write cannot succeed
    select_row(w, 1);
    dialogs->yes_no_answers.push_back(true);
    MainWindowPeer::delete_entry(w);
    const auto errors = dialogs->of_kind(Kind::error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].title, QStringLiteral("エラー"));
    // Only the start is compared; the text after the line break is left open.
    EXPECT_TRUE(errors[0].text.startsWith(QStringLiteral("削除を保存できませんでした:\n")));
    // The store has taken the deletion back: the entry is still listed and still selected.
    ASSERT_EQ(store().entries().size(), 3u);
    EXPECT_EQ(column_texts(w, 1), (std::vector<QString>{"a", "b", "c"}));
    EXPECT_EQ(w.count_label()->text(), QStringLiteral("3 件表示 / 合計 3 件"));
    // A plain refresh leaves no row selected, so the failed delete must either skip it or select
    // the row again. The user can then retry without looking for the entry.
    const QModelIndexList selected = w.tree()->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.first().row(), 1);

    // Once the file can be written, deleting it again works.
    app::DATA_FILE = shared_vault_path();
    // No row is selected anew here: the second attempt works on the selection that outlived the
    // first. It needs its own answer, as the earlier one is used up.
    dialogs->yes_no_answers.push_back(true);
    MainWindowPeer::delete_entry(w);
    EXPECT_EQ(column_texts(w, 1), (std::vector<QString>{"a", "c"}));
    // Still the one error from the first attempt, since the calls are not cleared in between.
    EXPECT_EQ(dialogs->of_kind(Kind::error).size(), 1u);
}

TEST_F(MainListTest, StatusClearsAfterItsTimeAndANewerMessageGetsItsFullTime) {
    ui::TimerDurations d;
    d.status_message_clear_ms = 200;
    // Created before the window opens and kept until the test ends, so that each status message in
    // between uses the 200 ms.
    ui::ScopedTimerDurations shorter(d);
    auto& w = open_window();
    w._show_status("first");
    EXPECT_EQ(w.status_label()->text(), "first");
    QTest::qWait(120);
    // Shown at about 120 ms, so its own clearing is due at about 320 ms. The check at 240 ms lies
    // between that and the 200 ms at which the first message would have been cleared.
    w._show_status("second");
    QTest::qWait(120);  // 240 ms after the first: the first's clearing must not hit "second"
    EXPECT_EQ(w.status_label()->text(), "second");
    // Waits for the text to go instead of for a fixed time, up to one second, so a slow machine
    // does not fail the test.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.status_label()->text().isEmpty(); }, 1000));
    // The timer does not repeat: after clearing the text once it is at rest.
    EXPECT_FALSE(MainWindowPeer::status_job(w).isActive());
    // A time given with the message replaces the default of 200 ms.
    w._show_status("explicit", 5000);
    EXPECT_EQ(MainWindowPeer::status_job(w).interval(), 5000);
    // Clearing by hand also stops the timer, so that no late clearing from this message can wipe
    // out the next one.
    MainWindowPeer::clear_status(w);
    EXPECT_TRUE(w.status_label()->text().isEmpty());
    EXPECT_FALSE(MainWindowPeer::status_job(w).isActive());
}

}  // namespace
}  // namespace kiv::test

// The entry list's delegate: category cells drawn from cached pixmaps must look like the style's
// own drawing of the same text, also after a category is renamed and when the row is selected.

#include <QImage>
#include <QPixmap>
#include <QSet>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <cstdlib>

#include "ui/main/entry_list_model.h"
#include "ui/main/main_window_test_helpers.h"

namespace kiv::test {
namespace {

using ui::EntryListModel;

// The category cell of display row `row`, as the view paints it with its current delegate.
QImage cell_image(ui::MainWindow& w, int row) {
    QTreeView* tree = w.tree();
    const QModelIndex index = tree->model()->index(row, EntryListModel::CAT);
    return tree->viewport()
        ->grab(tree->visualRect(index))
        .toImage()
        .convertToFormat(QImage::Format_ARGB32);
}

// The cell as a plain item delegate paints it.
QImage plain_cell_image(ui::MainWindow& w, int row) {
    QTreeView* tree = w.tree();
    QStyledItemDelegate plain;
    QAbstractItemDelegate* own = tree->itemDelegate();
    tree->setItemDelegateForColumn(EntryListModel::CAT, &plain);
    const QImage image = cell_image(w, row);
    tree->setItemDelegateForColumn(EntryListModel::CAT, nullptr);
    EXPECT_EQ(tree->itemDelegateForIndex(tree->model()->index(row, EntryListModel::CAT)), own);
    return image;
}

// Share of pixels whose brightness differs clearly. Text drawn onto a transparent pixmap and
// then copied rounds its smoothed edges a little differently than text drawn in place, and where
// text drawn in place is smoothed per colour channel (Windows) its edges differ in hue only.
double differing_share(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.isNull()) return 1.0;
    int differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > 64) ++differing;
        }
    }
    return static_cast<double>(differing) / (a.width() * a.height());
}

// Colours in the image: more than the background and a stripe means text was drawn.
int colour_count(const QImage& image) {
    QSet<QRgb> seen;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            seen.insert(image.pixel(x, y));
    return static_cast<int>(seen.size());
}

// At most this share of a cell may differ for two drawings to count as the same (Windows' glyph
// rendering differs in a few more edge pixels than Linux's; another text differs in far more).
constexpr double SAME = 0.035;

class EntryListDelegateTest : public MainWindowFixture {};

TEST_F(EntryListDelegateTest, CategoryCellsLookLikeTheStylesOwnDrawing) {
    const Json categories = Json::array({
        {{"key", "web"}, {"label", "Web"}, {"icon", "🌐"}, {"color", "#2196f3"}},
        {{"key", "bank"},
         {"label", "とても長い銀行口座のカテゴリー名"},
         {"icon", "🏦"},
         {"color", "#4caf50"}},
    });
    load_lists(store(),
               Json::array({standard_entry("web", "a", "u"), standard_entry("bank", "b", "u")}),
               categories);
    auto& w = open_window(/*show=*/true);
    w.tree()->setColumnWidth(EntryListModel::CAT, 90);  // the long label is cut short

    struct Case {
        const char* what;
        int row;
        bool selected;
    };
    const Case cases[] = {
        {"short label", 0, false}, {"long label, elided", 1, false}, {"selected row", 0, true}};
    for (const auto& c : cases) {
        if (c.selected) select_row(w, c.row);
        const QImage plain = plain_cell_image(w, c.row);
        const QImage own = cell_image(w, c.row);
        EXPECT_GT(colour_count(plain), 4) << c.what;
        EXPECT_LT(differing_share(own, plain), SAME) << c.what;
    }

    // A renamed category shows its new text, not the pixmap of the old one.
    const QImage before = cell_image(w, 0);
    Json renamed = categories;
    renamed[0]["label"] = "ウェブサイト";
    renamed[0]["icon"] = "🔑";
    const Json entries = to_json(store().entries());
    load_lists(store(), entries, renamed);
    w._refresh_list();
    const QImage after = cell_image(w, 0);
    EXPECT_GT(differing_share(after, before), 0.02);
    EXPECT_LT(differing_share(after, plain_cell_image(w, 0)), SAME);
}

}  // namespace
}  // namespace kiv::test

/*
 * Builds the widgets of the unlocked window, places them in nested layouts and stores pointers to
 * those the window needs later in a MainWindowWidgets. The static build() makes a short-lived
 * builder and stacks accent strip, header, notice bar and body from top to bottom. The sidebar and
 * the entry area then add themselves to the body's horizontal layout, left before right. What the
 * buttons do comes in as MainWindowActions, so the code here only connects controls to behaviour
 * held elsewhere. fit_columns() stands apart from building: it shares out the list's width again
 * for the size the list has at the time of the call.
 */
#include "ui/main/main_window_layout.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/main/category_list_area.h"
#include "ui/main/entry_list_delegate.h"
#include "ui/main/entry_list_header.h"
#include "ui/style/fonts.h"
#include "ui/style/palette.h"
#include "ui/style/style_entry.h"
#include "ui/widgets/decorations.h"
#include "ui/widgets/flat_button.h"
#include "ui/widgets/notice_bar.h"
#include "ui/widgets/status_line.h"
#include "ui/widgets/wrap_label.h"
#include "ui/widgets/wrapping_row.h"

namespace kiv::ui {

namespace {

// Pixels, kept at every window width; the entry area takes what the body has left.
constexpr int SIDEBAR_WIDTH = 200;
// Initial column widths; extra width is shared in the same proportions.
constexpr int COLUMN_WIDTHS[EntryListModel::COLUMN_COUNT] = {130, 200, 200, 180, 130};

}  // namespace

MainWindowLayout::MainWindowLayout(const PasswordStore& store, const MainWindowActions& actions,
                                   MainWindowWidgets& widgets)
    : store_(store), actions_(actions), widgets_(widgets) {}

void MainWindowLayout::build(QWidget& window, const PasswordStore& store,
                             const MainWindowActions& actions, MainWindowWidgets& widgets) {
    // The builder lives only for this call. The widgets outlive it because each is created with a
    // Qt parent below the window, which deletes them.
    MainWindowLayout builder(store, actions, widgets);
    auto* root = new QVBoxLayout(&window);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    // The window has no minimum size: the layout does not impose one.
    root->setSizeConstraint(QLayout::SetNoConstraint);

    root->addWidget(make_accent_strip(&window, 3, ACCENT));
    root->addWidget(builder.header(&window));
    builder.widgets_.notice_bar = new NoticeBar(&window);
    root->addWidget(builder.widgets_.notice_bar);

    auto* body = new QWidget(&window);
    set_background(body, DARK_BG);
    // The body needs its layout before the two calls below, since sidebar() and entry_area() add
    // themselves through parent->layout(), which would be null without it. The order of the calls
    // puts the sidebar on the left.
    auto* body_layout = new QHBoxLayout(body);
    body_layout->setContentsMargins(0, 0, 0, 0);
    body_layout->setSpacing(0);
    builder.sidebar(body);
    builder.entry_area(body, window);
    // The body alone has a stretch factor, so additional height goes to it and not to the header
    // or the notices.
    root->addWidget(body, 1);
}

QWidget* MainWindowLayout::header(QWidget* parent) {
    auto* header = new QWidget(parent);
    set_background(header, PANEL_BG);
    auto* layout = new QHBoxLayout(header);
    // The right margin is 14 less the 3 pixels that follow each button, so the last button ends 11
    // + 3 = 14 pixels from the edge.
    layout->setContentsMargins(18, 10, 14 - 3, 10);
    layout->setSpacing(0);

    auto* title =
        make_label(header, QStringLiteral("🔐  パスワードマネージャー"), FONT_H, FG_ON_DARK);
    layout->addWidget(title);
    layout->addStretch(1);

    // The 3 pixels on both sides put neighbouring buttons 6 pixels apart, as the layout's own
    // spacing is 0. The reference captures are fine because the lambda is used only inside this
    // method.
    auto add_header_button = [&](const QString& text, const std::function<void()>& action,
                                 ButtonStyle style) {
        FlatButton* btn = make_btn(header, text, action, style);
        layout->addSpacing(3);
        layout->addWidget(btn);
        layout->addSpacing(3);
        return btn;
    };
    widgets_.add_btn =
        add_header_button(QStringLiteral("＋ 追加"), actions_.open_add, ButtonStyle{.width = 9});
    widgets_.export_btn = add_header_button(QStringLiteral("エクスポート"), actions_.export_flow,
                                            ButtonStyle{.bg = ACCENT2, .width = 11});
    widgets_.import_btn = add_header_button(QStringLiteral("インポート"), actions_.import_flow,
                                            ButtonStyle{.bg = ACCENT2, .width = 10});
    widgets_.settings_btn = add_header_button(QStringLiteral("⚙ 設定"), actions_.open_settings_menu,
                                              ButtonStyle{.bg = ACCENT2, .width = 9});
    return header;
}

void MainWindowLayout::sidebar(QWidget* parent) {
    auto* sidebar = new QWidget(parent);
    sidebar->setObjectName("sidebar");
    set_background(sidebar, SIDE_BG);
    sidebar->setFixedWidth(SIDEBAR_WIDTH);
    auto* layout = new QVBoxLayout(sidebar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // 1. Heading row.
    auto* heading_row = new QHBoxLayout;
    heading_row->setContentsMargins(8, 12, 8, 4);
    heading_row->addWidget(
        make_label(sidebar, QStringLiteral("カテゴリ"), FontSpec{UI_FAMILY, 9, true}, FG_DIM));
    heading_row->addStretch(1);
    widgets_.edit_cats_btn =
        make_btn(sidebar, QStringLiteral("編集"), actions_.open_manage_categories,
                 ButtonStyle{.bg = ACCENT2, .width = 5, .padx = 6, .pady = 2});
    heading_row->addWidget(widgets_.edit_cats_btn);
    layout->addLayout(heading_row);

    // 2. The scrollable category list.
    CategoryListArea* cat_list_area = widgets_.cat_list_area = new CategoryListArea(sidebar);
    // Both surfaces behind the category rows get the sidebar's colour, so neither stands out as a
    // patch of its own.
    set_background(cat_list_area->viewport(), SIDE_BG);
    set_background(cat_list_area->rows_container(), SIDE_BG);
    auto* list_box = new QVBoxLayout;
    list_box->setContentsMargins(0, 4, 0, 4);
    list_box->addWidget(cat_list_area);
    // The list takes the spare height, which keeps the location box and its button at the bottom
    // of the sidebar.
    layout->addLayout(list_box, 1);

    // 3. Separator.
    auto* sep_box = new QVBoxLayout;
    sep_box->setContentsMargins(10, 8, 10, 8);
    sep_box->addWidget(make_separator(sidebar));
    layout->addLayout(sep_box);

    // 4. "保存先:".
    auto* location_title =
        make_label(sidebar, QStringLiteral("保存先:"), FontSpec{UI_FAMILY, 9, true}, FG);
    location_title->setContentsMargins(14, 0, 14, 0);
    layout->addWidget(location_title);

    // 5. The data location box (the window writes the path into it).
    auto* path_box = new QFrame(sidebar);
    path_box->setObjectName("dataPathBox");
    // The rule names the object because QLabel derives from QFrame: a plain QFrame selector would
    // also draw a border around the path label inside the box.
    path_box->setStyleSheet(QStringLiteral("QFrame#dataPathBox { background: %1; border: 1px solid "
                                           "%2; }")
                                .arg(ENTRY_BG, BORDER));
    auto* path_layout = new QVBoxLayout(path_box);
    // One pixel on each side keeps the label off the border line.
    path_layout->setContentsMargins(1, 1, 1, 1);
    QLabel* data_path_lbl = widgets_.data_path_lbl =
        make_label(path_box, QString(), FontSpec{MONO_FAMILY, 9, true}, FG);
    data_path_lbl->setContentsMargins(6, 4, 6, 4);
    data_path_lbl->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    path_layout->addWidget(data_path_lbl);
    auto* path_outer = new QVBoxLayout;
    path_outer->setContentsMargins(14, 3, 14, 0);
    path_outer->addWidget(path_box);
    layout->addLayout(path_outer);

    // 6. "保存先を変更".
    QPushButton* change_location_btn = widgets_.change_location_btn =
        make_btn(sidebar, QStringLiteral("保存先を変更"), actions_.change_data_location,
                 ButtonStyle{.bg = ACCENT2, .width = 14, .padx = 4, .pady = 3});
    // Lets the button fill the sidebar between the margins set below, 200 - 2 * 14 = 172 pixels,
    // instead of keeping its own width.
    change_location_btn->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    change_location_btn->setMinimumWidth(0);
    auto* button_box = new QVBoxLayout;
    button_box->setContentsMargins(14, 6, 14, 12);
    button_box->addWidget(change_location_btn);
    layout->addLayout(button_box);

    parent->layout()->addWidget(sidebar);
    // Runs once the sidebar's widgets are stored and placed, but before entry_area(), so the
    // callback can use the category list and the path label but not yet the tree, the model, the
    // search field or the footer. An unset callback is skipped.
    if (actions_.sidebar_built) actions_.sidebar_built();
}

void MainWindowLayout::entry_area(QWidget* parent, QWidget& window) {
    auto* area = new QWidget(parent);
    set_background(area, DARK_BG);
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // 1. Search row.
    auto* search_row = new QHBoxLayout;
    search_row->setContentsMargins(12, 8, 12, 8);
    search_row->setSpacing(8);
    auto* glass = make_label(area, QStringLiteral("🔍"), FONT_B, FG_DIM);
    // Gives screen readers a word to speak in place of the emoji.
    glass->setAccessibleName(QStringLiteral("検索"));
    search_row->addWidget(glass);
    QLineEdit* search_entry = widgets_.search_entry = new QLineEdit(area);
    style_entry(search_entry);
    search_entry->setAccessibleName(QStringLiteral("検索"));
    search_row->addWidget(search_entry, 1);
    layout->addLayout(search_row);

    // 2. The entry list.
    entry_list(area, window);
    auto* list_box = new QVBoxLayout;
    list_box->setContentsMargins(12, 0, 12, 0);
    // entry_list() has just set this pointer and leaves the placing to this method, while footer()
    // adds itself to the area's layout. It must therefore run after the list is added to end up
    // below it.
    list_box->addWidget(widgets_.tree);
    layout->addLayout(list_box, 1);

    // 3. Footer bar.
    footer(area);

    parent->layout()->addWidget(area);
}

void MainWindowLayout::entry_list(QWidget* area, QWidget& window) {
    // The window is the model's parent because setModel() does not take ownership.
    widgets_.model = new EntryListModel(store_, QColor(QString::fromLatin1(ENTRY_BG)),
                                        QColor(QString::fromLatin1(STRIPE_BG)), &window);
    QTreeView* tree = widgets_.tree = new QTreeView(area);
    tree->setAccessibleName(QStringLiteral("エントリ一覧"));
    // Comes before the header settings below: setHeader() deletes the header it replaces, and
    // settings made on that one would be lost.
    tree->setHeader(new EntryListHeader(tree));
    tree->setModel(widgets_.model);
    tree->setRootIsDecorated(false);
    tree->setItemsExpandable(false);
    // Spares the view from measuring every row, on the condition that all rows are equally high.
    tree->setUniformRowHeights(true);
    tree->setAllColumnsShowFocus(true);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    // A double-click must not open an editor inside the cell.
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->setSortingEnabled(false);
    tree->setTextElideMode(Qt::ElideRight);
    tree->setItemDelegate(new EntryListDelegate(tree));
    tree->setFont(ui::font(FONT_B));
    tree->setFrameShape(QFrame::NoFrame);
    // Always shown, so the viewport keeps its width when the number of rows changes and the
    // columns need no new fit.
    tree->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette pal = tree->palette();
    pal.setColor(QPalette::Base, QColor(QString::fromLatin1(ENTRY_BG)));
    pal.setColor(QPalette::Text, QColor(QString::fromLatin1(FG)));
    // The same selection colours in both groups keep the selected row looking alike while another
    // window, such as a dialog, is active.
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(group, QPalette::Highlight, QColor(QString::fromLatin1(SEL_BG)));
        pal.setColor(group, QPalette::HighlightedText, QColor(QString::fromLatin1(FG)));
    }
    tree->setPalette(pal);

    QHeaderView* header = tree->header();
    // Must follow setSortingEnabled(false), which also turns clicks on the sections off. The view
    // does not sort by itself, but the header still has to report clicks.
    header->setSectionsClickable(true);
    header->setSectionsMovable(false);
    header->setSortIndicatorShown(false);
    // fit_columns() gives the last column the remaining width, so Qt's own stretching stays off.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setDefaultAlignment(Qt::AlignCenter);
    header->setFont(ui::font(FONT_S));
    header->setStyleSheet(QStringLiteral("QHeaderView::section { background: %1; color: %2; "
                                         "border: none; padding: 4px; }")
                              .arg(PANEL_BG, FG_ON_DARK_DIM));
    // Sections exist only once the model is set, so this has to follow setModel().
    for (int c = 0; c < EntryListModel::COLUMN_COUNT; ++c)
        header->resizeSection(c, COLUMN_WIDTHS[c]);
}

void MainWindowLayout::footer(QWidget* area) {
    // The entry buttons, then the status line and the count; in a narrow window (a large scale
    // on a small screen) the two lines go under the buttons instead of beside them.
    auto* footer = new WrappingRow(area);
    set_background(footer, PANEL_BG);
    footer->set_gap(14, 4);
    QHBoxLayout* buttons = footer->first();
    widgets_.detail_btn = make_btn(footer, QStringLiteral("詳細／編集"), actions_.open_detail,
                                   ButtonStyle{.width = 11});
    widgets_.delete_btn = make_btn(footer, QStringLiteral("削除"), actions_.delete_entry,
                                   ButtonStyle{.bg = DANGER, .width = 7});
    QPushButton* copy_btn = widgets_.copy_btn =
        make_btn(footer, QStringLiteral("パスワードをコピー"), actions_.copy_secret,
                 ButtonStyle{.bg = ACCENT2, .width = 16});
    widgets_.code_btn = make_btn(footer, QStringLiteral("コードをコピー"), actions_.copy_code,
                                 ButtonStyle{.bg = ACCENT2, .width = 13});
    // No entry is selected yet, so there is no code to copy.
    widgets_.code_btn->setEnabled(false);
    buttons->addSpacing(12);
    buttons->addWidget(widgets_.detail_btn);
    buttons->addSpacing(12);
    buttons->addWidget(widgets_.delete_btn);
    buttons->addSpacing(6);
    buttons->addWidget(copy_btn);
    buttons->addSpacing(6);
    buttons->addWidget(widgets_.code_btn);
    buttons->addStretch(1);
    // Messages take the room the buttons and the count leave, right-aligned, broken between
    // words: two lines are kept free (the longest, a clipboard countdown, needs them in a
    // narrower window) within the height the buttons give the footer, by the row's margins.
    StatusLine* status_label = widgets_.status_label =
        new StatusLine(footer, WrapLabel::FIT_WIDTH, Qt::AlignRight, HILITE);
    // The layout disregards the width the current message asks for, so a long text wraps within
    // the room it gets.
    status_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    status_label->reserve_lines(2);
    // The target height is a button plus 7 pixels above and below. With a button of 30 and two
    // text lines of 34, spare is 44 - 34 = 10. Taller text gives 0 and the footer grows. The lines
    // are reserved first so that the hint can include them.
    const int spare = std::max(
        0, copy_btn->sizeHint().height() + 2 * 7 - status_label->minimumSizeHint().height());
    // An odd pixel goes below: 11 is split into 5 and 6.
    footer->layout()->setContentsMargins(0, spare / 2, 0, spare - spare / 2);
    // Screen readers read the counts themselves (the line's name), not just what the line is.
    widgets_.count_label =
        new StatusLine(footer, 0, Qt::AlignLeft, FG_ON_DARK_DIM, QStringLiteral("件数"));
    QHBoxLayout* lines = footer->second();
    lines->addSpacing(12);
    lines->addWidget(status_label, 1);
    lines->addSpacing(28);
    lines->addWidget(widgets_.count_label);
    lines->addSpacing(14);
    area->layout()->addWidget(footer);
}

// Shares the viewport width in the proportions of COLUMN_WIDTHS, whose sum is 840. Widths the user
// has dragged are overwritten. For 1000 pixels the first four columns get 154, 238, 238 and 214,
// rounded down, and the last gets the remaining 156, so no gap is left at the right edge.
void MainWindowLayout::fit_columns(QTreeView& tree) {
    const int available = tree.viewport()->width();
    int base = 0;
    for (int w : COLUMN_WIDTHS)
        base += w;
    // A view without a width yet keeps the widths it has.
    if (available <= 0 || base <= 0) return;
    int used = 0;
    QHeaderView* header = tree.header();
    for (int c = 0; c < EntryListModel::COLUMN_COUNT; ++c) {
        // No column falls below 1 pixel, so in an extremely narrow view the sum can exceed the
        // available width: 3 pixels still give five columns of 1.
        const int w = c + 1 == EntryListModel::COLUMN_COUNT
                          ? std::max(1, available - used)
                          : std::max(1, COLUMN_WIDTHS[c] * available / base);
        header->resizeSection(c, w);
        used += w;
    }
}

}  // namespace kiv::ui

#include "ui/main/main_window.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

#include "app/config.h"
#include "app/data_file.h"
#include "ui/clipboard/clipboard_countdown.h"
#include "ui/clipboard/secret_clipboard.h"
#include "ui/common/dialogs.h"
#include "ui/common/failure_reason.h"
#include "ui/common/qt_text.h"
#include "ui/common/settings_write.h"
#include "ui/common/timer_durations.h"
#include "ui/common/totp_code.h"
#include "ui/main/auto_lock.h"
#include "ui/main/category_list_area.h"
#include "ui/main/category_row.h"
#include "ui/main/entry_list_delegate.h"
#include "ui/main/entry_list_header.h"
#include "ui/main/entry_list_model.h"
#include "ui/main/search_terms.h"
#include "ui/main/sync_follower.h"
#include "ui/style/app_icon.h"
#include "ui/style/decorations.h"
#include "ui/style/fonts.h"
#include "ui/style/palette.h"
#include "ui/style/style_entry.h"
#include "ui/style/window_geometry.h"
#include "ui/widgets/flat_button.h"
#include "ui/widgets/notice_bar.h"
#include "ui/widgets/status_line.h"
#include "ui/widgets/wrap_label.h"
#include "ui/window_switcher.h"
#include "vault/model/categories.h"
#include "vault/model/entries.h"
#include "vault/store/password_store.h"
#include "vault/totp/totp.h"

namespace kiv::ui {

namespace {

constexpr int SIDEBAR_WIDTH = 200;
constexpr int DATA_PATH_WRAP = 160;
// Initial column widths; extra width is shared in the same proportions.
constexpr int COLUMN_WIDTHS[EntryListModel::COLUMN_COUNT] = {130, 200, 200, 180, 130};

QString text_of(const Json& record, const char* key) {
    return qs(entry_text(record, key));
}

}  // namespace

const std::vector<std::pair<std::string, QString>>& MainWindow::SORT_HEADINGS() {
    static const std::vector<std::pair<std::string, QString>> headings{
        {"cat", QStringLiteral("カテゴリ")},
        {"site", QStringLiteral("サービス名")},
        {"user", QStringLiteral("ユーザー名 / メール")},
        {"note", QStringLiteral("メモ")},
        {"updated", QStringLiteral("更新日時")},
    };
    return headings;
}

MainWindow::MainWindow(PasswordStore& store_, MainWindowOpeners openers)
    : QWidget(nullptr), store(store_), openers_(std::move(openers)) {
    // 1. State.
    status_job_ = new QTimer(this);
    status_job_->setSingleShot(true);
    connect(status_job_, &QTimer::timeout, this, &MainWindow::_clear_status);
    countdown_ = new ClipboardCountdown(this);
    connect(countdown_, &ClipboardCountdown::step, this, [this](const QString& text) {
        // The countdown writes the footer itself: an older message's clearing must not blank it
        // between two steps.
        status_job_->stop();
        // Announced once, when the copy is made (_copy_to_clipboard), not every second.
        status_label_->set_message(text, /*announce=*/false);
    });
    connect(countdown_, &ClipboardCountdown::finished, this, &MainWindow::_clear_status);
    auto_lock_ = new AutoLock(this);
    connect(auto_lock_, &AutoLock::fired, this, &MainWindow::_auto_lock);
    clipboard_clear_seconds_ = app::load_clipboard_clear_seconds();

    // 2. Title, background, icon.
    setWindowTitle(QStringLiteral("パスワードマネージャー"));
    set_background(this, DARK_BG);
    set_app_icon(this);

    // 3.-7.
    _center(1300, 600);
    _build();
    _bind_shortcuts();
    _refresh_list();
    _setup_auto_lock();
    sync_ = new SyncFollower(*this);
    sync_->start();
}

MainWindow::~MainWindow() {
    // The countdown and the auto-lock go with the window; the copied value is wiped there.
    status_job_->stop();
    sync_->stop();  // the store must not call into a window being taken down
}

void MainWindow::set_openers(MainWindowOpeners openers) {
    openers_ = std::move(openers);
    _apply_opener_states();
}

void MainWindow::_apply_opener_states() {
    add_btn_->setEnabled(static_cast<bool>(openers_.open_add));
    detail_btn_->setEnabled(static_cast<bool>(openers_.open_detail));
    export_btn_->setEnabled(static_cast<bool>(openers_.export_flow));
    import_btn_->setEnabled(static_cast<bool>(openers_.import_flow));
    settings_btn_->setEnabled(static_cast<bool>(openers_.open_settings_menu));
    edit_cats_btn_->setEnabled(static_cast<bool>(openers_.open_manage_categories));
    change_location_btn_->setEnabled(static_cast<bool>(openers_.change_data_location));
}

int MainWindow::auto_lock_minutes() const {
    return auto_lock_->minutes();
}

const QTimer& MainWindow::_clip_clear_job() const {
    return countdown_->job();
}

const QTimer& MainWindow::_lock_job() const {
    return auto_lock_->job();
}

int MainWindow::_clip_countdown_remaining() const {
    return countdown_->remaining();
}

const QString& MainWindow::_clip_countdown_label() const {
    return countdown_->label();
}

QString MainWindow::search_var() const {
    return search_entry_->text();
}

QWidget* MainWindow::cat_list_frame() const {
    return cat_list_area_->rows_container();
}

bool MainWindow::_usable() const {
    return !locked_ && store.is_unlocked();
}

// ---------------------------------------------------------------------------------------------
// Frame and sidebar

void MainWindow::_center(int w, int h) {
    place_on_screen(this, QSize(w, h), /*resizable=*/true);
    setMinimumSize(0, 0);
}

void MainWindow::_build() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    // The window has no minimum size: the layout does not impose one.
    root->setSizeConstraint(QLayout::SetNoConstraint);

    root->addWidget(make_accent_strip(this, 3, ACCENT));
    root->addWidget(_build_header(this));
    notice_bar_ = new NoticeBar(this);
    root->addWidget(notice_bar_);

    auto* body = new QWidget(this);
    set_background(body, DARK_BG);
    auto* body_layout = new QHBoxLayout(body);
    body_layout->setContentsMargins(0, 0, 0, 0);
    body_layout->setSpacing(0);
    _build_sidebar(body);
    _build_main(body);
    root->addWidget(body, 1);

    _apply_opener_states();
}

QWidget* MainWindow::_build_header(QWidget* parent) {
    auto* header = new QWidget(parent);
    set_background(header, PANEL_BG);
    auto* layout = new QHBoxLayout(header);
    layout->setContentsMargins(18, 10, 14 - 3, 10);
    layout->setSpacing(0);

    auto* title =
        make_label(header, QStringLiteral("🔐  パスワードマネージャー"), FONT_H, FG_ON_DARK);
    layout->addWidget(title);
    layout->addStretch(1);

    auto add_header_button = [&](const QString& text, void (MainWindow::*action)(),
                                 ButtonStyle style) {
        FlatButton* btn = make_btn(
            header, text, [this, action] { (this->*action)(); }, style);
        layout->addSpacing(3);
        layout->addWidget(btn);
        layout->addSpacing(3);
        return btn;
    };
    add_btn_ = add_header_button(QStringLiteral("＋ 追加"), &MainWindow::_open_add,
                                 ButtonStyle{.width = 9});
    export_btn_ = add_header_button(QStringLiteral("エクスポート"), &MainWindow::_export,
                                    ButtonStyle{.bg = ACCENT2, .width = 11});
    import_btn_ = add_header_button(QStringLiteral("インポート"), &MainWindow::_import,
                                    ButtonStyle{.bg = ACCENT2, .width = 10});
    settings_btn_ = add_header_button(QStringLiteral("⚙ 設定"), &MainWindow::_open_settings_menu,
                                      ButtonStyle{.bg = ACCENT2, .width = 9});
    return header;
}

void MainWindow::_build_sidebar(QWidget* parent) {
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
    edit_cats_btn_ = make_btn(
        sidebar, QStringLiteral("編集"), [this] { _open_manage_categories(); },
        ButtonStyle{.bg = ACCENT2, .width = 5, .padx = 6, .pady = 2});
    heading_row->addWidget(edit_cats_btn_);
    layout->addLayout(heading_row);

    // 2. The scrollable category list.
    cat_list_area_ = new CategoryListArea(sidebar);
    set_background(cat_list_area_->viewport(), SIDE_BG);
    set_background(cat_list_area_->rows_container(), SIDE_BG);
    auto* list_box = new QVBoxLayout;
    list_box->setContentsMargins(0, 4, 0, 4);
    list_box->addWidget(cat_list_area_);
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

    // 5. The data location box.
    auto* path_box = new QFrame(sidebar);
    path_box->setObjectName("dataPathBox");
    path_box->setStyleSheet(QStringLiteral("QFrame#dataPathBox { background: %1; border: 1px solid "
                                           "%2; }")
                                .arg(ENTRY_BG, BORDER));
    auto* path_layout = new QVBoxLayout(path_box);
    path_layout->setContentsMargins(1, 1, 1, 1);
    data_path_lbl_ = make_label(path_box, QString(), FontSpec{MONO_FAMILY, 9, true}, FG);
    data_path_lbl_->setContentsMargins(6, 4, 6, 4);
    data_path_lbl_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    path_layout->addWidget(data_path_lbl_);
    auto* path_outer = new QVBoxLayout;
    path_outer->setContentsMargins(14, 3, 14, 0);
    path_outer->addWidget(path_box);
    layout->addLayout(path_outer);
    _show_data_path();

    // 6. "保存先を変更".
    change_location_btn_ = make_btn(
        sidebar, QStringLiteral("保存先を変更"), [this] { _change_data_location(); },
        ButtonStyle{.bg = ACCENT2, .width = 14, .padx = 4, .pady = 3});
    change_location_btn_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    change_location_btn_->setMinimumWidth(0);
    auto* button_box = new QVBoxLayout;
    button_box->setContentsMargins(14, 6, 14, 12);
    button_box->addWidget(change_location_btn_);
    layout->addLayout(button_box);

    parent->layout()->addWidget(sidebar);
    _rebuild_sidebar_categories();
}

void MainWindow::_show_data_path() {
    const QString path = qpath(app::DATA_FILE);
    const QString wrapped = wrap_text(path, data_path_lbl_->font(), DATA_PATH_WRAP);
    data_path_lbl_->setText(wrapped);
    // Every line in full: the box grows with the path, never the sidebar's width.
    const QFontMetrics fm(data_path_lbl_->font());
    const QMargins m = data_path_lbl_->contentsMargins();
    data_path_lbl_->setMinimumHeight(static_cast<int>(wrapped.count(QLatin1Char('\n')) + 1) *
                                         fm.lineSpacing() +
                                     fm.descent() + m.top() + m.bottom());
    data_path_lbl_->setAccessibleName(path);
    data_path_lbl_->setToolTip(path);
}

CategoryRow* MainWindow::_make_cat_btn(QWidget* parent, const Json& cat) {
    const QString key = text_of(cat, "key");
    auto* row = new CategoryRow(key, text_of(cat, "icon"), text_of(cat, "label"),
                                QColor(text_of(cat, "color")), parent);
    cat_buttons_[utf8(key)] = row;
    connect(row, &CategoryRow::clicked, this, [this](const QString& k) { _select_cat(utf8(k)); });
    return row;
}

void MainWindow::_rebuild_sidebar_categories() {
    QWidget* container = cat_list_area_->rows_container();
    auto* layout = static_cast<QVBoxLayout*>(container->layout());
    for (auto& [key, row] : cat_buttons_) {
        layout->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    cat_buttons_.clear();
    // Rows stretch across the list with 6 px side margins and 1 px above and below each.
    layout->setContentsMargins(6, 1, 6, 1);
    layout->setSpacing(2);
    int position = 0;
    for (const auto& cat : sidebar_category_rows(store.categories())) {
        layout->insertWidget(position++, _make_cat_btn(container, cat));
    }
    _ensure_active_cat();
    _update_cat_selection_visual();
}

void MainWindow::_update_cat_selection_visual() {
    for (auto& [key, row] : cat_buttons_)
        row->set_selected(key == active_cat_);
}

void MainWindow::_select_cat(const std::string& key) {
    active_cat_ = key;
    _update_cat_selection_visual();
    _refresh_rows(false);
}

void MainWindow::_ensure_active_cat() {
    if (active_cat_ == CAT_ALL.key) return;
    if (!category_list::contains(store.categories(), active_cat_)) {
        active_cat_ = std::string(CAT_ALL.key);
    }
}

void MainWindow::_open_manage_categories() {
    if (!openers_.open_manage_categories || !_usable()) return;
    openers_.open_manage_categories(*this);
}

void MainWindow::_after_categories_edited() {
    _rebuild_sidebar_categories();
    _refresh_list();
}

void MainWindow::_bind_shortcuts() {
    auto* find = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this);
    find->setContext(Qt::WindowShortcut);  // this window only, not its dialogs
    connect(find, &QShortcut::activated, this, &MainWindow::_focus_search);
    // Locking at once is the auto-lock itself, come early.
    auto* lock = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_L), this);
    lock->setContext(Qt::WindowShortcut);
    connect(lock, &QShortcut::activated, this, &MainWindow::_auto_lock);

    // Keys of the list and of the search field are taken before the widgets' own handling; so
    // are the list's double-clicks (the viewport's filter is installed with the list).
    tree_->installEventFilter(this);
    search_entry_->installEventFilter(this);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (watched == tree_) {
            if (key->matches(QKeySequence::Copy) ||
                (key->key() == Qt::Key_C && key->modifiers() == Qt::ControlModifier)) {
                _copy_selected_secret();
                return true;
            }
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
                _open_detail();
                return true;
            }
            if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
                _delete();
                return true;
            }
        } else if (watched == search_entry_) {
            if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
                _clear_search();
                return true;
            }
        }
    } else if (tree_ != nullptr && watched == tree_->viewport()) {
        switch (event->type()) {
            case QEvent::Resize:
                _fit_columns();
                break;
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
                if (_list_mouse_event(static_cast<QMouseEvent*>(event))) return true;
                break;
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool MainWindow::_list_mouse_event(QMouseEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonDblClick:
            // Anywhere in the list, rows or the empty part below them; the left button only.
            // Its first click has already selected the row under the pointer.
            if (event->button() != Qt::LeftButton) return false;
            _open_detail();
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
            // A click beside the rows keeps the selection (Qt would clear it), so that a
            // double-click there opens the selected entry.
            if (tree_->indexAt(event->position().toPoint()).isValid()) return false;
            if (event->type() == QEvent::MouseButtonPress) tree_->setFocus(Qt::MouseFocusReason);
            return true;
        default:
            return false;
    }
}

void MainWindow::_focus_search() {
    search_entry_->setFocus(Qt::ShortcutFocusReason);
    search_entry_->selectAll();
}

void MainWindow::_clear_search() {
    search_entry_->clear();
}

// ---------------------------------------------------------------------------------------------
// Entry list

void MainWindow::_build_main(QWidget* parent) {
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
    glass->setAccessibleName(QStringLiteral("検索"));
    search_row->addWidget(glass);
    search_entry_ = new QLineEdit(area);
    style_entry(search_entry_);
    search_entry_->setAccessibleName(QStringLiteral("検索"));
    search_row->addWidget(search_entry_, 1);
    layout->addLayout(search_row);
    connect(search_entry_, &QLineEdit::textChanged, this, [this](const QString& text) {
        terms_ = search_terms(utf8(text));
        _refresh_rows(false);
    });

    // 2. The entry list.
    model_ = new EntryListModel(store, QColor(QString::fromLatin1(ENTRY_BG)),
                                QColor(QString::fromLatin1(STRIPE_BG)), this);
    tree_ = new QTreeView(area);
    tree_->setAccessibleName(QStringLiteral("エントリ一覧"));
    tree_->setHeader(new EntryListHeader(tree_));
    tree_->setModel(model_);
    connect(tree_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &MainWindow::_update_code_button);
    tree_->setRootIsDecorated(false);
    tree_->setItemsExpandable(false);
    tree_->setUniformRowHeights(true);
    tree_->setAllColumnsShowFocus(true);
    tree_->setSelectionMode(QAbstractItemView::SingleSelection);
    tree_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree_->setSortingEnabled(false);
    tree_->setTextElideMode(Qt::ElideRight);
    tree_->setItemDelegate(new EntryListDelegate(tree_));
    tree_->setFont(ui::font(FONT_B));
    tree_->setFrameShape(QFrame::NoFrame);
    tree_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    tree_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette pal = tree_->palette();
    pal.setColor(QPalette::Base, QColor(QString::fromLatin1(ENTRY_BG)));
    pal.setColor(QPalette::Text, QColor(QString::fromLatin1(FG)));
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(group, QPalette::Highlight, QColor(QString::fromLatin1(SEL_BG)));
        pal.setColor(group, QPalette::HighlightedText, QColor(QString::fromLatin1(FG)));
    }
    tree_->setPalette(pal);

    QHeaderView* header = tree_->header();
    header->setSectionsClickable(true);
    header->setSectionsMovable(false);
    header->setSortIndicatorShown(false);
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setDefaultAlignment(Qt::AlignCenter);
    header->setFont(ui::font(FONT_S));
    header->setStyleSheet(QStringLiteral("QHeaderView::section { background: %1; color: %2; "
                                         "border: none; padding: 4px; }")
                              .arg(PANEL_BG, FG_ON_DARK_DIM));
    for (int c = 0; c < EntryListModel::COLUMN_COUNT; ++c)
        header->resizeSection(c, COLUMN_WIDTHS[c]);
    connect(header, &QHeaderView::sectionClicked, this, [this](int section) {
        const auto& headings = SORT_HEADINGS();
        if (section >= 0 && section < static_cast<int>(headings.size())) {
            _sort_by(headings[static_cast<std::size_t>(section)].first);
        }
    });
    tree_->viewport()->installEventFilter(this);
    _update_sort_indicators();

    auto* list_box = new QVBoxLayout;
    list_box->setContentsMargins(12, 0, 12, 0);
    list_box->addWidget(tree_);
    layout->addLayout(list_box, 1);

    // 3. Footer bar.
    auto* footer = new QWidget(area);
    set_background(footer, PANEL_BG);
    auto* footer_row = new QHBoxLayout(footer);
    footer_row->setSpacing(0);
    detail_btn_ = make_btn(
        footer, QStringLiteral("詳細／編集"), [this] { _open_detail(); }, ButtonStyle{.width = 11});
    delete_btn_ = make_btn(
        footer, QStringLiteral("削除"), [this] { _delete(); },
        ButtonStyle{.bg = DANGER, .width = 7});
    copy_btn_ = make_btn(
        footer, QStringLiteral("パスワードをコピー"), [this] { _copy_selected_secret(); },
        ButtonStyle{.bg = ACCENT2, .width = 16});
    code_btn_ = make_btn(
        footer, QStringLiteral("コードをコピー"), [this] { _copy_selected_code(); },
        ButtonStyle{.bg = ACCENT2, .width = 13});
    code_btn_->setEnabled(false);
    footer_row->addSpacing(12);
    footer_row->addWidget(detail_btn_);
    footer_row->addSpacing(12);
    footer_row->addWidget(delete_btn_);
    footer_row->addSpacing(6);
    footer_row->addWidget(copy_btn_);
    footer_row->addSpacing(6);
    footer_row->addWidget(code_btn_);
    // Messages take the room the buttons and the count leave, right-aligned, broken between
    // words: two lines are kept free (the longest, a clipboard countdown, needs them in a
    // narrower window) within the height the buttons give the footer, by the row's margins.
    status_label_ = new StatusLine(footer, WrapLabel::FIT_WIDTH, Qt::AlignRight, HILITE);
    status_label_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    status_label_->reserve_lines(2);
    const int spare = std::max(
        0, copy_btn_->sizeHint().height() + 2 * 7 - status_label_->minimumSizeHint().height());
    footer_row->setContentsMargins(0, spare / 2, 0, spare - spare / 2);
    // Screen readers read the counts themselves (the line's name), not just what the line is.
    count_label_ = new StatusLine(footer, 0, Qt::AlignLeft, FG_ON_DARK_DIM, QStringLiteral("件数"));
    footer_row->addSpacing(14);
    footer_row->addWidget(status_label_, 1);
    footer_row->addSpacing(28);
    footer_row->addWidget(count_label_);
    footer_row->addSpacing(14);
    layout->addWidget(footer);

    parent->layout()->addWidget(area);
}

void MainWindow::_fit_columns() {
    const int available = tree_->viewport()->width();
    int base = 0;
    for (int w : COLUMN_WIDTHS)
        base += w;
    if (available <= 0 || base <= 0) return;
    int used = 0;
    QHeaderView* header = tree_->header();
    for (int c = 0; c < EntryListModel::COLUMN_COUNT; ++c) {
        const int w = c + 1 == EntryListModel::COLUMN_COUNT
                          ? std::max(1, available - used)
                          : std::max(1, COLUMN_WIDTHS[c] * available / base);
        header->resizeSection(c, w);
        used += w;
    }
}

void MainWindow::_refresh_list() {
    _refresh_rows(true);
}

void MainWindow::_refresh_rows(bool reread_store) {
    if (reread_store) model_->reload();
    std::optional<int> column;
    if (sort_col_) column = EntryListModel::column_of(*sort_col_);
    model_->show(active_cat_, terms_, column, sort_reverse_);
    _update_counts();
    _update_code_button();
}

void MainWindow::_update_counts() {
    const auto& counts = model_->counts();
    for (auto& [key, row] : cat_buttons_) {
        if (key == CAT_ALL.key) {
            row->set_count_text(QString::number(model_->total()));
            continue;
        }
        const auto it = counts.find(key);
        const int n = it == counts.end() ? 0 : it->second;
        row->set_count_text(n > 0 ? QString::number(n) : QString());
    }
    // Not read out on every keystroke of the search: the name follows, the reader asks for it.
    count_label_->set_message(
        QStringLiteral("%1 件表示 / 合計 %2 件").arg(model_->shown()).arg(model_->total()),
        /*announce=*/false);
}

std::string MainWindow::_sort_key_for(const std::string& col, const Entry& e,
                                      const std::string& cat_key) const {
    return EntryListModel::sort_key_for(store, col, e, cat_key);
}

void MainWindow::_sort_by(const std::string& col) {
    if (sort_col_ && *sort_col_ == col) {
        sort_reverse_ = !sort_reverse_;
    } else {
        sort_col_ = col;
        sort_reverse_ = false;
    }
    _update_sort_indicators();
    _refresh_rows(false);
}

void MainWindow::_update_sort_indicators() {
    std::array<QString, EntryListModel::COLUMN_COUNT> texts;
    const auto& headings = SORT_HEADINGS();
    for (std::size_t c = 0; c < headings.size() && c < texts.size(); ++c) {
        texts[c] = headings[c].second;
        if (sort_col_ && *sort_col_ == headings[c].first) {
            texts[c] += sort_reverse_ ? QStringLiteral(" ▼") : QStringLiteral(" ▲");
        }
    }
    model_->set_headings(texts);
}

void MainWindow::_open_add() {
    if (!openers_.open_add || !_usable()) return;
    const std::string default_cat =
        active_cat_ != CAT_ALL.key ? active_cat_ : fallback_category_key(store);
    openers_.open_add(*this, default_cat);
}

void MainWindow::_open_detail() {
    if (!_usable()) return;
    const auto idx = _selected_idx();
    if (!idx || !openers_.open_detail || !_usable()) return;
    openers_.open_detail(*this, *idx);
}

void MainWindow::_delete() {
    if (!_usable()) return;
    const auto idx = _selected_idx();
    if (!idx || !_usable()) return;
    const QString title = qs(entry_title_for_message(store.entries().at(*idx)));
    const bool yes = dialogs().ask_yes_no(this, QStringLiteral("削除確認"),
                                          QStringLiteral("「%1」を削除しますか？").arg(title));
    // The auto-lock may have fired while the question was open.
    if (!yes || !_usable() || *idx >= store.entries().size()) return;
    QString failure;
    try {
        store.delete_entry(*idx);
    } catch (const std::exception& e) {
        failure = failure_reason(e);
    }
    // The entry is gone from memory either way: the rows must match the store again before
    // anything else is shown.
    _refresh_list();
    if (!failure.isNull()) {
        dialogs().error(this, QStringLiteral("エラー"),
                        QStringLiteral("削除を保存できませんでした:\n%1").arg(failure));
    }
}

std::optional<std::size_t> MainWindow::_selected_idx() {
    const QModelIndexList rows = tree_->selectionModel()->selectedRows();
    if (rows.isEmpty()) {
        dialogs().info(this, QStringLiteral("選択なし"),
                       QStringLiteral("エントリを選択してください"));
        return std::nullopt;
    }
    return model_->store_index(rows.first().row());
}

void MainWindow::_show_status(const QString& text, int duration_ms) {
    if (duration_ms < 0) duration_ms = timer_durations().status_message_clear_ms;
    status_job_->stop();
    status_label_->set_message(text);
    status_job_->start(duration_ms);
}

void MainWindow::_clear_status() {
    status_job_->stop();
    status_label_->clear_message();
}

// ---------------------------------------------------------------------------------------------
// Clipboard

void MainWindow::_copy_selected_secret() {
    if (!_usable()) return;
    const auto idx = _selected_idx();
    if (!idx || !_usable()) return;
    const Entry& e = store.entries().at(*idx);
    const SecretMember field = secret_member_of_category(e.text_ref("category"));
    const QString name = qs(field.name);
    const std::string value = e.text(field.key);
    if (value.empty()) {
        _show_status(QStringLiteral("%1が設定されていません").arg(name));
        return;
    }
    _copy_to_clipboard(qs(value), name);
}

std::optional<std::size_t> MainWindow::_selected_row_idx() const {
    const QModelIndexList rows = tree_->selectionModel()->selectedRows();
    if (rows.isEmpty()) return std::nullopt;
    const std::size_t idx = model_->store_index(rows.first().row());
    if (idx >= store.entries().size()) return std::nullopt;
    return idx;
}

void MainWindow::_update_code_button() {
    if (code_btn_ == nullptr) return;
    const auto idx = _usable() ? _selected_row_idx() : std::nullopt;
    code_btn_->setEnabled(idx && !store.entries().at(*idx).text_ref(totp::MEMBER).empty());
}

void MainWindow::_copy_selected_code() {
    if (!_usable()) return;
    const auto idx = _selected_idx();
    if (!idx || !_usable()) return;
    const Entry& e = store.entries().at(*idx);
    const std::string_view key_text = e.text_ref(totp::MEMBER);
    if (key_text.empty()) {
        _show_status(QStringLiteral("2段階認証コードが設定されていません"));
        return;
    }
    const std::optional<totp::Parameters> key = read_totp_key(key_text);
    const QString code = key ? current_totp_code(*key) : QString();
    if (code.isEmpty()) {
        _show_status(QStringLiteral("2段階認証の鍵を読み取れません"));
        return;
    }
    _copy_to_clipboard(code, QStringLiteral("2段階認証コード"));
}

void MainWindow::_copy_to_clipboard(const QString& value, const QString& label) {
    put_secret_on_clipboard(value);
    if (clipboard_clear_seconds_ > 0) {
        countdown_->start(value, label, clipboard_clear_seconds_);  // shows its first step
        status_label_->announce();
    } else {
        countdown_->cancel();
        _show_status(QStringLiteral("%1をコピーしました").arg(label));
    }
}

void MainWindow::_tick_clipboard_countdown() {
    countdown_->tick();
}

void MainWindow::_auto_clear_clipboard(const QString& expected_value) {
    countdown_->clear_if_holds(expected_value);
}

// ---------------------------------------------------------------------------------------------
// Auto-lock and the timed settings

void MainWindow::_setup_auto_lock() {
    auto_lock_->start(app::load_auto_lock_minutes());
}

void MainWindow::_reset_lock_timer() {
    auto_lock_->restart();
}

void MainWindow::_auto_lock() {
    if (locked_) return;
    sync_->stop();
    auto_lock_->stop();
    countdown_->end_now();
    store.lock();
    locked_ = true;
    // The decrypted search texts go with the data.
    model_->reload();
    _update_code_button();
    if (WindowSwitcher* switcher = WindowSwitcher::of(this);
        switcher != nullptr && switcher->show_login_window(store)) {
        return;  // the switcher has hidden this window and its dialogs and deletes them
    }
    // Without a login window to go to, the locked window just closes.
    close();
}

void MainWindow::_open_auto_lock_settings() {
    if (!openers_.open_auto_lock_settings || !_usable()) return;
    openers_.open_auto_lock_settings(*this, auto_lock_->minutes(),
                                     [this](int minutes) { _apply_auto_lock_minutes(minutes); });
}

void MainWindow::_apply_auto_lock_minutes(int minutes) {
    // In force at once, counted from now, even when it cannot be stored.
    auto_lock_->set_minutes(minutes);
    write_settings_or_report(this, [&] { app::save_auto_lock_minutes(auto_lock_->minutes()); });
}

void MainWindow::_open_clipboard_settings() {
    if (!openers_.open_clipboard_settings || !_usable()) return;
    openers_.open_clipboard_settings(*this, clipboard_clear_seconds_, [this](int seconds) {
        _apply_clipboard_clear_seconds(seconds);
    });
}

void MainWindow::_apply_clipboard_clear_seconds(int seconds) {
    clipboard_clear_seconds_ = std::max(0, seconds);
    write_settings_or_report(this,
                             [&] { app::save_clipboard_clear_seconds(clipboard_clear_seconds_); });
}

// ---------------------------------------------------------------------------------------------
// Flows owned by other modules

void MainWindow::_export() {
    if (openers_.export_flow && _usable()) openers_.export_flow(*this);
}

void MainWindow::_import() {
    if (openers_.import_flow && _usable()) openers_.import_flow(*this);
}

void MainWindow::_change_data_location() {
    if (!openers_.change_data_location || !_usable()) return;
    openers_.change_data_location(*this);
    // The vault file may be another one now: its folder is the one to watch.
    if (_usable()) {
        sync_->stop();
        sync_->start();
    }
}

void MainWindow::_open_settings_menu() {
    if (openers_.open_settings_menu && _usable()) openers_.open_settings_menu(*this);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // The user closes the window: a secret still on the clipboard goes, then the program ends.
    countdown_->end_now();
    auto_lock_->stop();
    sync_->stop();
    QWidget::closeEvent(event);
}

}  // namespace kiv::ui

#include "ui/main/main_window.h"

#include <QCloseEvent>
#include <QFontMetrics>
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
#include <exception>

#include "app/config.h"
#include "app/data_file.h"
#include "ui/clipboard/secret_copier.h"
#include "ui/common/app_icon.h"
#include "ui/common/dialogs.h"
#include "ui/common/failure_reason.h"
#include "ui/common/qt_text.h"
#include "ui/common/settings_write.h"
#include "ui/common/timer_durations.h"
#include "ui/common/totp_code.h"
#include "ui/common/window_switcher.h"
#include "ui/main/auto_lock.h"
#include "ui/main/category_list_area.h"
#include "ui/main/category_row.h"
#include "ui/main/entry_list_model.h"
#include "ui/main/sync_follower.h"
#include "ui/style/palette.h"
#include "ui/style/window_geometry.h"
#include "ui/widgets/decorations.h"
#include "ui/widgets/status_line.h"
#include "ui/widgets/wrap_label.h"
#include "vault/model/categories.h"
#include "vault/model/entries.h"
#include "vault/store/password_store.h"
#include "vault/totp/totp.h"

namespace kiv::ui {

namespace {

constexpr int DATA_PATH_WRAP = 160;

QString text_of(const Json& record, const char* key) {
    return qs(entry_text(record, key));
}

}  // namespace

MainWindow::MainWindow(PasswordStore& store_, MainWindowOpeners openers)
    : QWidget(nullptr), store(store_), openers_(std::move(openers)) {
    // 1. State.
    status_job_ = new QTimer(this);
    status_job_->setSingleShot(true);
    connect(status_job_, &QTimer::timeout, this, &MainWindow::_clear_status);
    copier_ = new SecretCopier(app::load_clipboard_clear_seconds(), this);
    auto_lock_ = new AutoLock(this);
    connect(auto_lock_, &AutoLock::fired, this, &MainWindow::_auto_lock);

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
    // The copier and the auto-lock go with the window; the copied value is wiped there.
    status_job_->stop();
    sync_->stop();  // the store must not call into a window being taken down
}

void MainWindow::set_openers(MainWindowOpeners openers) {
    openers_ = std::move(openers);
    _apply_opener_states();
}

void MainWindow::_apply_opener_states() {
    ui_.add_btn->setEnabled(static_cast<bool>(openers_.open_add));
    ui_.detail_btn->setEnabled(static_cast<bool>(openers_.open_detail));
    ui_.export_btn->setEnabled(static_cast<bool>(openers_.export_flow));
    ui_.import_btn->setEnabled(static_cast<bool>(openers_.import_flow));
    ui_.settings_btn->setEnabled(static_cast<bool>(openers_.open_settings_menu));
    ui_.edit_cats_btn->setEnabled(static_cast<bool>(openers_.open_manage_categories));
    ui_.change_location_btn->setEnabled(static_cast<bool>(openers_.change_data_location));
}

int MainWindow::clipboard_clear_seconds() const {
    return copier_->clear_seconds();
}

int MainWindow::auto_lock_minutes() const {
    return auto_lock_->minutes();
}

QString MainWindow::search_var() const {
    return ui_.search_entry->text();
}

QWidget* MainWindow::cat_list_frame() const {
    return ui_.cat_list_area->rows_container();
}

bool MainWindow::_usable() const {
    return !locked_ && store.is_unlocked();
}

// ---------------------------------------------------------------------------------------------
// Building and wiring

void MainWindow::_center(int w, int h) {
    place_on_screen(this, QSize(w, h), /*resizable=*/true);
    setMinimumSize(0, 0);
}

void MainWindow::_build() {
    MainWindowActions actions;
    actions.open_add = [this] { _open_add(); };
    actions.export_flow = [this] { _export(); };
    actions.import_flow = [this] { _import(); };
    actions.open_settings_menu = [this] { _open_settings_menu(); };
    actions.open_manage_categories = [this] { _open_manage_categories(); };
    actions.change_data_location = [this] { _change_data_location(); };
    actions.open_detail = [this] { _open_detail(); };
    actions.delete_entry = [this] { _delete(); };
    actions.copy_secret = [this] { _copy_selected_secret(); };
    actions.copy_code = [this] { _copy_selected_code(); };
    actions.sidebar_built = [this] {
        _show_data_path();
        _rebuild_sidebar_categories();
    };
    MainWindowLayout::build(*this, store, actions, ui_);
    _wire_list();
    _wire_copier();
    _apply_opener_states();
}

void MainWindow::_wire_list() {
    connect(ui_.search_entry, &QLineEdit::textChanged, this, [this](const QString& text) {
        query_.set_search_text(text);
        _refresh_rows(false);
    });
    connect(ui_.tree->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &MainWindow::_update_code_button);
    connect(ui_.tree->header(), &QHeaderView::sectionClicked, this, [this](int section) {
        const auto& headings = EntryListQuery::SORT_HEADINGS();
        if (section >= 0 && section < static_cast<int>(headings.size())) {
            _sort_by(headings[static_cast<std::size_t>(section)].first);
        }
    });
    ui_.tree->viewport()->installEventFilter(this);
    _update_sort_indicators();
}

void MainWindow::_wire_copier() {
    connect(copier_, &SecretCopier::step, this, [this](const QString& text) {
        // The countdown writes the footer itself: an older message's clearing must not blank it
        // between two steps.
        status_job_->stop();
        // Announced once, when the copy is made (`counting`), not every second.
        ui_.status_label->set_message(text, /*announce=*/false);
    });
    connect(copier_, &SecretCopier::counting, this, [this] { ui_.status_label->announce(); });
    connect(copier_, &SecretCopier::copied, this,
            [this](const QString& message) { _show_status(message); });
    connect(copier_, &SecretCopier::finished, this, &MainWindow::_clear_status);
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
    // are the list's double-clicks (the viewport's filter is installed with the list's wiring).
    ui_.tree->installEventFilter(this);
    ui_.search_entry->installEventFilter(this);
}

// ---------------------------------------------------------------------------------------------
// Sidebar and search

void MainWindow::_show_data_path() {
    const QString path = qpath(app::DATA_FILE);
    const QString wrapped = wrap_text(path, ui_.data_path_lbl->font(), DATA_PATH_WRAP);
    ui_.data_path_lbl->setText(wrapped);
    // Every line in full: the box grows with the path, never the sidebar's width.
    const QFontMetrics fm(ui_.data_path_lbl->font());
    const QMargins m = ui_.data_path_lbl->contentsMargins();
    ui_.data_path_lbl->setMinimumHeight(static_cast<int>(wrapped.count(QLatin1Char('\n')) + 1) *
                                            fm.lineSpacing() +
                                        fm.descent() + m.top() + m.bottom());
    ui_.data_path_lbl->setAccessibleName(path);
    ui_.data_path_lbl->setToolTip(path);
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
    QWidget* container = ui_.cat_list_area->rows_container();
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
        row->set_selected(key == query_.active_cat());
}

void MainWindow::_select_cat(const std::string& key) {
    query_.set_active_cat(key);
    _update_cat_selection_visual();
    _refresh_rows(false);
}

void MainWindow::_ensure_active_cat() {
    query_.keep_within(store.categories());
}

void MainWindow::_open_manage_categories() {
    if (!openers_.open_manage_categories || !_usable()) return;
    openers_.open_manage_categories(*this);
}

void MainWindow::_after_categories_edited() {
    _rebuild_sidebar_categories();
    _refresh_list();
}

void MainWindow::_focus_search() {
    ui_.search_entry->setFocus(Qt::ShortcutFocusReason);
    ui_.search_entry->selectAll();
}

void MainWindow::_clear_search() {
    ui_.search_entry->clear();
}

// ---------------------------------------------------------------------------------------------
// Entry list

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (watched == ui_.tree) {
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
        } else if (watched == ui_.search_entry) {
            if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
                _clear_search();
                return true;
            }
        }
    } else if (ui_.tree != nullptr && watched == ui_.tree->viewport()) {
        switch (event->type()) {
            case QEvent::Resize:
                MainWindowLayout::fit_columns(*ui_.tree);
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
            if (ui_.tree->indexAt(event->position().toPoint()).isValid()) return false;
            if (event->type() == QEvent::MouseButtonPress) ui_.tree->setFocus(Qt::MouseFocusReason);
            return true;
        default:
            return false;
    }
}

void MainWindow::_refresh_list() {
    _refresh_rows(true);
}

void MainWindow::_refresh_rows(bool reread_store) {
    if (reread_store) ui_.model->reload();
    query_.show_in(*ui_.model);
    _update_counts();
    _update_code_button();
}

void MainWindow::_update_counts() {
    const auto& counts = ui_.model->counts();
    for (auto& [key, row] : cat_buttons_) {
        if (key == CAT_ALL.key) {
            row->set_count_text(QString::number(ui_.model->total()));
            continue;
        }
        const auto it = counts.find(key);
        const int n = it == counts.end() ? 0 : it->second;
        row->set_count_text(n > 0 ? QString::number(n) : QString());
    }
    // Not read out on every keystroke of the search: the name follows, the reader asks for it.
    ui_.count_label->set_message(
        QStringLiteral("%1 件表示 / 合計 %2 件").arg(ui_.model->shown()).arg(ui_.model->total()),
        /*announce=*/false);
}

void MainWindow::_sort_by(const std::string& col) {
    query_.sort_by(col);
    _update_sort_indicators();
    _refresh_rows(false);
}

void MainWindow::_update_sort_indicators() {
    ui_.model->set_headings(query_.headings());
}

void MainWindow::_open_add() {
    if (!openers_.open_add || !_usable()) return;
    const std::string default_cat =
        active_cat() != CAT_ALL.key ? active_cat() : fallback_category_key(store);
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
    try {
        store.delete_entry(*idx);
    } catch (const std::exception& e) {
        // The store has taken the deletion back: the entry stays in the list, selected, so the
        // user can try again.
        dialogs().error(this, QStringLiteral("エラー"),
                        QStringLiteral("削除を保存できませんでした:\n%1").arg(failure_reason(e)));
        return;
    }
    _refresh_list();
}

std::optional<std::size_t> MainWindow::_selected_idx() {
    const QModelIndexList rows = ui_.tree->selectionModel()->selectedRows();
    if (rows.isEmpty()) {
        dialogs().info(this, QStringLiteral("選択なし"),
                       QStringLiteral("エントリを選択してください"));
        return std::nullopt;
    }
    return ui_.model->store_index(rows.first().row());
}

std::optional<std::size_t> MainWindow::_selected_row_idx() const {
    const QModelIndexList rows = ui_.tree->selectionModel()->selectedRows();
    if (rows.isEmpty()) return std::nullopt;
    const std::size_t idx = ui_.model->store_index(rows.first().row());
    if (idx >= store.entries().size()) return std::nullopt;
    return idx;
}

void MainWindow::_update_code_button() {
    if (ui_.code_btn == nullptr) return;
    const auto idx = _usable() ? _selected_row_idx() : std::nullopt;
    ui_.code_btn->setEnabled(idx && !store.entries().at(*idx).text_ref(totp::MEMBER).empty());
}

void MainWindow::_show_status(const QString& text, int duration_ms) {
    if (duration_ms < 0) duration_ms = timer_durations().status_message_clear_ms;
    status_job_->stop();
    ui_.status_label->set_message(text);
    status_job_->start(duration_ms);
}

void MainWindow::_clear_status() {
    status_job_->stop();
    ui_.status_label->clear_message();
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
    copier_->copy(qs(value), name);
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
    copier_->copy(code, QStringLiteral("2段階認証コード"));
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
    copier_->end_now();
    store.lock();
    locked_ = true;
    // The decrypted search texts go with the data.
    ui_.model->reload();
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
    openers_.open_clipboard_settings(*this, copier_->clear_seconds(), [this](int seconds) {
        _apply_clipboard_clear_seconds(seconds);
    });
}

void MainWindow::_apply_clipboard_clear_seconds(int seconds) {
    copier_->set_clear_seconds(seconds);
    write_settings_or_report(this,
                             [&] { app::save_clipboard_clear_seconds(copier_->clear_seconds()); });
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
    copier_->end_now();
    auto_lock_->stop();
    sync_->stop();
    QWidget::closeEvent(event);
}

}  // namespace kiv::ui

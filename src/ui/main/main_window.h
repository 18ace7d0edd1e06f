#pragma once

// The application's top-level window while the vault is unlocked: header with the four main
// buttons, the notices below it, category sidebar with counts, entry list with search and
// sorting, footer with the entry buttons, count line and status, clipboard copying with a timed
// clearing, and the auto-lock that hands the store back to a new login window (through the
// WindowSwitcher that shows this window); while unlocked, changes another PC makes to the vault
// file are taken in (SyncFollower).
//
// Other windows reach the window by the operations below (`_refresh_list`, `_copy_to_clipboard`,
// `_after_categories_edited`, ...); the windows it opens come through MainWindowOpeners. Timer
// durations come from timer_durations() (ui/style).

#include <QString>
#include <QTimer>
#include <QWidget>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ui/main/main_window_openers.h"
#include "vault/model/entry.h"
#include "vault/model/json_text.h"

class QLabel;
class QMouseEvent;
class QLineEdit;
class QPushButton;
class QTreeView;

namespace kiv {
class PasswordStore;
}

namespace kiv::ui {

class AutoLock;
class CategoryListArea;
class CategoryRow;
class ClipboardCountdown;
class EntryListModel;
class NoticeBar;
class StatusLine;
class SyncFollower;

class MainWindow : public QWidget {
    Q_OBJECT

public:
    // Column id -> heading text, in column order.
    static const std::vector<std::pair<std::string, QString>>& SORT_HEADINGS();

    explicit MainWindow(PasswordStore& store,
                        MainWindowOpeners openers = default_main_window_openers());
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    PasswordStore& store;

    // Replaces the openers (buttons follow: an unset opener disables its control).
    void set_openers(MainWindowOpeners openers);

    // --- state ---
    const std::string& active_cat() const { return active_cat_; }
    const std::map<std::string, CategoryRow*>& cat_buttons() const { return cat_buttons_; }
    const std::optional<std::string>& sort_col() const { return sort_col_; }
    bool sort_reverse() const { return sort_reverse_; }
    int clipboard_clear_seconds() const { return clipboard_clear_seconds_; }
    int auto_lock_minutes() const;
    // The three one-shot timers; a timer that is not active is the "null" job.
    const QTimer& _status_job() const { return *status_job_; }
    const QTimer& _clip_clear_job() const;
    const QTimer& _lock_job() const;
    int _clip_countdown_remaining() const;
    // Follows changes other programs make to the vault file while the window is unlocked.
    SyncFollower& sync_follower() const { return *sync_; }
    const QString& _clip_countdown_label() const;

    // --- widgets other windows and tests reach by name ---
    QString search_var() const;
    QLineEdit* search_entry() const { return search_entry_; }
    QTreeView* tree() const { return tree_; }
    EntryListModel* tree_model() const { return model_; }
    StatusLine* count_label() const { return count_label_; }
    StatusLine* status_label() const { return status_label_; }
    // Notices that stay until closed, below the header (what a merge of another PC's changes
    // needs the user to know).
    NoticeBar* notice_bar() const { return notice_bar_; }
    QLabel* data_path_lbl() const { return data_path_lbl_; }
    QWidget* cat_list_frame() const;
    CategoryListArea* cat_list_area() const { return cat_list_area_; }
    QPushButton* add_button() const { return add_btn_; }
    QPushButton* export_button() const { return export_btn_; }
    QPushButton* import_button() const { return import_btn_; }
    QPushButton* settings_button() const { return settings_btn_; }
    QPushButton* edit_categories_button() const { return edit_cats_btn_; }
    QPushButton* change_location_button() const { return change_location_btn_; }
    QPushButton* detail_button() const { return detail_btn_; }
    QPushButton* delete_button() const { return delete_btn_; }
    QPushButton* copy_button() const { return copy_btn_; }
    // "コードをコピー": enabled while the selected entry holds a two-step key.
    QPushButton* code_button() const { return code_btn_; }

    // --- frame and sidebar ---
    void _center(int w, int h);
    void _rebuild_sidebar_categories();
    void _update_cat_selection_visual();
    void _select_cat(const std::string& key);
    void _ensure_active_cat();
    void _open_manage_categories();
    void _after_categories_edited();
    void _focus_search();
    void _clear_search();
    // Shows the current DATA_FILE in the data location box (after a change of location).
    void _show_data_path();

    // --- entry list ---
    // Re-reads the store and rebuilds rows, sidebar counts and count line.
    void _refresh_list();
    std::string _sort_key_for(const std::string& col, const Entry& e,
                              const std::string& cat_key) const;
    void _sort_by(const std::string& col);
    void _update_sort_indicators();
    void _open_add();
    void _open_detail();
    void _delete();
    std::optional<std::size_t> _selected_idx();
    void _show_status(const QString& text, int duration_ms = -1);
    void _clear_status();

    // --- clipboard ---
    void _copy_selected_secret();
    // The current two-step code of the selected entry, copied as its password is.
    void _copy_selected_code();
    void _copy_to_clipboard(const QString& value, const QString& label = QStringLiteral("内容"));
    void _tick_clipboard_countdown();
    void _auto_clear_clipboard(const QString& expected_value);

    // --- auto-lock and the two timed settings ---
    void _reset_lock_timer();
    // Fired by the timer; also what Ctrl+L and "🔒 今すぐロック" of the settings menu do.
    void _auto_lock();
    void _open_auto_lock_settings();
    void _apply_auto_lock_minutes(int minutes);
    void _open_clipboard_settings();
    void _apply_clipboard_clear_seconds(int seconds);

    // --- flows of other modules, reached through the openers ---
    void _export();
    void _import();
    void _change_data_location();
    void _open_settings_menu();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _build();
    QWidget* _build_header(QWidget* parent);
    void _build_sidebar(QWidget* parent);
    void _build_main(QWidget* parent);
    CategoryRow* _make_cat_btn(QWidget* parent, const Json& cat);
    void _bind_shortcuts();
    // Double-clicks and clicks beside the rows in the entry list; true when handled here.
    bool _list_mouse_event(QMouseEvent* event);
    void _setup_auto_lock();
    // Refreshes the rows from the cached entries (store unchanged) or from the store.
    void _refresh_rows(bool reread_store);
    void _update_counts();
    void _fit_columns();
    void _apply_opener_states();
    // The store index of the selected row, or nothing (without asking the user).
    std::optional<std::size_t> _selected_row_idx() const;
    void _update_code_button();
    // True while the window can act on the store (not locked, not closing by the lock).
    bool _usable() const;

    MainWindowOpeners openers_;

    std::string active_cat_ = "all";
    std::map<std::string, CategoryRow*> cat_buttons_;
    std::optional<std::string> sort_col_;
    bool sort_reverse_ = false;
    int clipboard_clear_seconds_ = 0;
    std::vector<std::string> terms_;

    QTimer* status_job_;
    ClipboardCountdown* countdown_ = nullptr;
    AutoLock* auto_lock_ = nullptr;
    SyncFollower* sync_ = nullptr;
    bool locked_ = false;

    EntryListModel* model_ = nullptr;

    QLineEdit* search_entry_ = nullptr;
    QTreeView* tree_ = nullptr;
    StatusLine* count_label_ = nullptr;
    StatusLine* status_label_ = nullptr;
    NoticeBar* notice_bar_ = nullptr;
    QLabel* data_path_lbl_ = nullptr;
    CategoryListArea* cat_list_area_ = nullptr;
    QPushButton* add_btn_ = nullptr;
    QPushButton* export_btn_ = nullptr;
    QPushButton* import_btn_ = nullptr;
    QPushButton* settings_btn_ = nullptr;
    QPushButton* edit_cats_btn_ = nullptr;
    QPushButton* change_location_btn_ = nullptr;
    QPushButton* detail_btn_ = nullptr;
    QPushButton* delete_btn_ = nullptr;
    QPushButton* copy_btn_ = nullptr;
    QPushButton* code_btn_ = nullptr;
};

}  // namespace kiv::ui

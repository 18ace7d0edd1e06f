#pragma once

// The application's top-level window while the vault is unlocked: header with the four main
// buttons, the notices below it, category sidebar with counts, entry list with search and
// sorting, footer with the entry buttons, count line and status, clipboard copying with a timed
// clearing, and the auto-lock that hands the store back to a new login window (through the
// WindowSwitcher that shows this window); while unlocked, changes another PC makes to the vault
// file are taken in (SyncFollower).
//
// The window wires its parts: the widgets come from MainWindowLayout, what the list shows from
// EntryListQuery, secrets are copied by the SecretCopier it owns and hands to its dialogs. Other
// windows reach the window by the operations below (`_refresh_list`, `_after_categories_edited`,
// ...); the windows it opens come through MainWindowOpeners. Timer durations come from
// timer_durations() (ui/common). The tests reach the rest through test::MainWindowPeer.

#include <QString>
#include <QTimer>
#include <QWidget>
#include <cstddef>
#include <map>
#include <optional>
#include <string>

#include "ui/main/entry_list_query.h"
#include "ui/main/main_window_layout.h"
#include "ui/main/main_window_openers.h"
#include "vault/model/json_text.h"

class QLabel;
class QMouseEvent;
class QLineEdit;
class QPushButton;
class QTreeView;

namespace kiv {
class PasswordStore;
}

namespace kiv::test {
struct MainWindowPeer;
}

namespace kiv::ui {

class AutoLock;
class CategoryListArea;
class CategoryRow;
class EntryListModel;
class NoticeBar;
class SecretCopier;
class StatusLine;
class SyncFollower;

class MainWindow : public QWidget {
    Q_OBJECT

public:
    explicit MainWindow(PasswordStore& store,
                        MainWindowOpeners openers = default_main_window_openers());
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    PasswordStore& store;

    // Replaces the openers (buttons follow: an unset opener disables its control).
    void set_openers(MainWindowOpeners openers);

    // --- state ---
    const std::string& active_cat() const { return query_.active_cat(); }
    const std::map<std::string, CategoryRow*>& cat_buttons() const { return cat_buttons_; }
    const std::optional<std::string>& sort_col() const { return query_.sort_col(); }
    bool sort_reverse() const { return query_.sort_reverse(); }
    int clipboard_clear_seconds() const;
    int auto_lock_minutes() const;
    // Follows changes other programs make to the vault file while the window is unlocked.
    SyncFollower& sync_follower() const { return *sync_; }
    // Copies the secrets of the window and of the dialogs over it (marks, countdown, clearing).
    SecretCopier& copier() const { return *copier_; }

    // --- widgets other windows and tests reach by name ---
    QString search_var() const;
    QLineEdit* search_entry() const { return ui_.search_entry; }
    QTreeView* tree() const { return ui_.tree; }
    EntryListModel* tree_model() const { return ui_.model; }
    StatusLine* count_label() const { return ui_.count_label; }
    StatusLine* status_label() const { return ui_.status_label; }
    // Notices that stay until closed, below the header (what a merge of another PC's changes
    // needs the user to know).
    NoticeBar* notice_bar() const { return ui_.notice_bar; }
    QLabel* data_path_lbl() const { return ui_.data_path_lbl; }
    QWidget* cat_list_frame() const;
    CategoryListArea* cat_list_area() const { return ui_.cat_list_area; }
    QPushButton* add_button() const { return ui_.add_btn; }
    QPushButton* export_button() const { return ui_.export_btn; }
    QPushButton* import_button() const { return ui_.import_btn; }
    QPushButton* settings_button() const { return ui_.settings_btn; }
    QPushButton* edit_categories_button() const { return ui_.edit_cats_btn; }
    QPushButton* change_location_button() const { return ui_.change_location_btn; }
    QPushButton* detail_button() const { return ui_.detail_btn; }
    QPushButton* delete_button() const { return ui_.delete_btn; }
    QPushButton* copy_button() const { return ui_.copy_btn; }
    // "コードをコピー": enabled while the selected entry holds a two-step key.
    QPushButton* code_button() const { return ui_.code_btn; }

    // --- what other windows call ---
    void _rebuild_sidebar_categories();
    void _after_categories_edited();
    // Shows the current DATA_FILE in the data location box (after a change of location).
    void _show_data_path();
    // Re-reads the store and rebuilds rows, sidebar counts and count line.
    void _refresh_list();
    void _show_status(const QString& text, int duration_ms = -1);
    // Fired by the timer; also what Ctrl+L and "🔒 今すぐロック" of the settings menu do.
    void _auto_lock();
    void _open_auto_lock_settings();
    void _open_clipboard_settings();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend struct test::MainWindowPeer;

    // --- building and wiring ---
    void _center(int w, int h);
    void _build();
    void _wire_list();
    void _wire_copier();
    void _bind_shortcuts();
    void _apply_opener_states();
    void _setup_auto_lock();

    // --- sidebar and search ---
    CategoryRow* _make_cat_btn(QWidget* parent, const Json& cat);
    void _update_cat_selection_visual();
    void _select_cat(const std::string& key);
    void _ensure_active_cat();
    void _open_manage_categories();
    void _focus_search();
    void _clear_search();

    // --- entry list ---
    // Double-clicks and clicks beside the rows in the entry list; true when handled here.
    bool _list_mouse_event(QMouseEvent* event);
    // Refreshes the rows from the cached entries (store unchanged) or from the store.
    void _refresh_rows(bool reread_store);
    void _update_counts();
    void _sort_by(const std::string& col);
    void _update_sort_indicators();
    void _open_add();
    void _open_detail();
    void _delete();
    std::optional<std::size_t> _selected_idx();
    // The store index of the selected row, or nothing (without asking the user).
    std::optional<std::size_t> _selected_row_idx() const;
    void _update_code_button();
    void _clear_status();

    // --- clipboard ---
    void _copy_selected_secret();
    // The current two-step code of the selected entry, copied as its password is.
    void _copy_selected_code();

    // --- auto-lock and the two timed settings ---
    void _reset_lock_timer();
    void _apply_auto_lock_minutes(int minutes);
    void _apply_clipboard_clear_seconds(int seconds);

    // --- flows of other modules, reached through the openers ---
    void _export();
    void _import();
    void _change_data_location();
    void _open_settings_menu();

    // True while the window can act on the store (not locked, not closing by the lock).
    bool _usable() const;

    MainWindowOpeners openers_;

    EntryListQuery query_;
    std::map<std::string, CategoryRow*> cat_buttons_;

    QTimer* status_job_;
    SecretCopier* copier_ = nullptr;
    AutoLock* auto_lock_ = nullptr;
    SyncFollower* sync_ = nullptr;
    bool locked_ = false;

    MainWindowWidgets ui_;
};

}  // namespace kiv::ui

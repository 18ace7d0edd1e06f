#pragma once

// The tests' (and the benchmarks') way to the main window's own operations and timers: what a
// click, a key or a timer would set off, called directly.

#include <QString>
#include <QTimer>
#include <cstddef>
#include <optional>
#include <string>

#include "ui/clipboard/clipboard_countdown.h"
#include "ui/clipboard/secret_copier.h"
#include "ui/main/auto_lock.h"
#include "ui/main/entry_list_model.h"
#include "ui/main/main_window.h"
#include "vault/model/entry.h"

namespace kiv::test {

struct MainWindowPeer {
    // --- the three one-shot timers; a timer that is not active is the "null" job ---
    static const QTimer& status_job(const ui::MainWindow& w) { return *w.status_job_; }
    static const QTimer& clip_clear_job(const ui::MainWindow& w) {
        return w.copier_->countdown().job();
    }
    static const QTimer& lock_job(const ui::MainWindow& w) { return w.auto_lock_->job(); }
    static int clip_countdown_remaining(const ui::MainWindow& w) {
        return w.copier_->countdown().remaining();
    }
    static const QString& clip_countdown_label(const ui::MainWindow& w) {
        return w.copier_->countdown().label();
    }

    // --- sidebar and list ---
    static void select_cat(ui::MainWindow& w, const std::string& key) { w._select_cat(key); }
    static void sort_by(ui::MainWindow& w, const std::string& col) { w._sort_by(col); }
    static std::string sort_key_for(const ui::MainWindow& w, const std::string& col, const Entry& e,
                                    const std::string& cat_key) {
        return ui::EntryListModel::sort_key_for(w.store, col, e, cat_key);
    }
    static std::optional<std::size_t> selected_idx(ui::MainWindow& w) { return w._selected_idx(); }
    static void open_add(ui::MainWindow& w) { w._open_add(); }
    static void open_detail(ui::MainWindow& w) { w._open_detail(); }
    static void delete_entry(ui::MainWindow& w) { w._delete(); }
    static void clear_status(ui::MainWindow& w) { w._clear_status(); }
    static void open_settings_menu(ui::MainWindow& w) { w._open_settings_menu(); }

    // --- clipboard and the timed settings ---
    static void copy_selected_secret(ui::MainWindow& w) { w._copy_selected_secret(); }
    static void copy_to_clipboard(ui::MainWindow& w, const QString& value,
                                  const QString& label = QStringLiteral("内容")) {
        w.copier_->copy(value, label);
    }
    static void apply_auto_lock_minutes(ui::MainWindow& w, int minutes) {
        w._apply_auto_lock_minutes(minutes);
    }
    static void apply_clipboard_clear_seconds(ui::MainWindow& w, int seconds) {
        w._apply_clipboard_clear_seconds(seconds);
    }
};

}  // namespace kiv::test

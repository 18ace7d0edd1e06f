#pragma once

// How the main window reaches the windows that other modules own: the entry dialog, the category
// manager, the settings menu and the two settings choosers, the export/import and data location
// flows. An unset opener leaves the
// control that would call it disabled; nothing pretends to open a window that does not exist.

#include <cstddef>
#include <functional>
#include <string>

namespace kiv::ui {

class MainWindow;

struct MainWindowOpeners {
    // EntryDialog over the window in add mode with `default_cat` preselected, and in edit mode
    // for the entry at `idx`; both with on_save = the window's `_refresh_list` and the window's
    // copier for their copy buttons.
    std::function<void(MainWindow&, const std::string& default_cat)> open_add;
    std::function<void(MainWindow&, std::size_t idx)> open_detail;
    // ManageCategoriesDialog with on_done = the window's `_after_categories_edited`.
    std::function<void(MainWindow&)> open_manage_categories;
    // SettingsMenuDialog over the window.
    std::function<void(MainWindow&)> open_settings_menu;
    // AutoLockSettingsDialog / ClipboardClearSettingsDialog with the current value and on_save.
    std::function<void(MainWindow&, int current, std::function<void(int)> on_save)>
        open_auto_lock_settings;
    std::function<void(MainWindow&, int current, std::function<void(int)> on_save)>
        open_clipboard_settings;
    // The export and import flows and the data location change.
    std::function<void(MainWindow&)> export_flow;
    std::function<void(MainWindow&)> import_flow;
    std::function<void(MainWindow&)> change_data_location;
};

// The openers of the production program (those whose windows exist).
MainWindowOpeners default_main_window_openers();

}  // namespace kiv::ui

#pragma once

// Builds the main window's widgets in their places: the accent strip, the header with the four
// main buttons, the notice bar, the sidebar (category heading, the scrollable category list, the
// data location box and its button), the search row, the entry list over its model and the
// footer with the entry buttons, the status line and the count line. Building acts on nothing:
// the buttons call the actions given, and the window wires everything else.

#include <QString>
#include <functional>

#include "ui/main/entry_list_model.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;
class QWidget;

namespace kiv {
class PasswordStore;
}

namespace kiv::ui {

class CategoryListArea;
class NoticeBar;
class StatusLine;

// What the buttons do.
struct MainWindowActions {
    std::function<void()> open_add;
    std::function<void()> export_flow;
    std::function<void()> import_flow;
    std::function<void()> open_settings_menu;
    std::function<void()> open_manage_categories;
    std::function<void()> change_data_location;
    std::function<void()> open_detail;
    std::function<void()> delete_entry;
    std::function<void()> copy_secret;
    std::function<void()> copy_code;
    // Called once the sidebar is in place, before the entry list is built (its category rows
    // come before the list in the focus order).
    std::function<void()> sidebar_built;
};

// The widgets the window works with.
struct MainWindowWidgets {
    EntryListModel* model = nullptr;
    QLineEdit* search_entry = nullptr;
    QTreeView* tree = nullptr;
    StatusLine* count_label = nullptr;
    StatusLine* status_label = nullptr;
    NoticeBar* notice_bar = nullptr;
    QLabel* data_path_lbl = nullptr;
    CategoryListArea* cat_list_area = nullptr;
    QPushButton* add_btn = nullptr;
    QPushButton* export_btn = nullptr;
    QPushButton* import_btn = nullptr;
    QPushButton* settings_btn = nullptr;
    QPushButton* edit_cats_btn = nullptr;
    QPushButton* change_location_btn = nullptr;
    QPushButton* detail_btn = nullptr;
    QPushButton* delete_btn = nullptr;
    QPushButton* copy_btn = nullptr;
    QPushButton* code_btn = nullptr;
};

class MainWindowLayout {
public:
    // Fills `window` (which has no layout yet) and `widgets`, each widget as soon as it is
    // made (the sidebar's when `sidebar_built` is called); the model lists `store`'s entries.
    static void build(QWidget& window, const PasswordStore& store, const MainWindowActions& actions,
                      MainWindowWidgets& widgets);

    // Shares the list's width among the columns in the proportions of their first widths.
    static void fit_columns(QTreeView& tree);

private:
    MainWindowLayout(const PasswordStore& store, const MainWindowActions& actions,
                     MainWindowWidgets& widgets);
    QWidget* header(QWidget* parent);
    void sidebar(QWidget* parent);
    void entry_area(QWidget* parent, QWidget& window);
    void entry_list(QWidget* area, QWidget& window);
    void footer(QWidget* area);

    const PasswordStore& store_;
    const MainWindowActions& actions_;
    MainWindowWidgets& widgets_;
};

}  // namespace kiv::ui

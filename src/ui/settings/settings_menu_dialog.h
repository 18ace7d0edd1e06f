#pragma once

// The small menu behind "⚙ 設定": nine items (the settings and maintenance dialogs, the
// password check-up, hiding from screen captures, then locking at once), each closing the menu
// before its opener runs, so the chosen dialog opens over the main window and the menu does not
// come back.

#include <QDialog>
#include <QPointer>
#include <functional>
#include <vector>

class QPushButton;

namespace kiv::ui {

class MainWindow;

class SettingsMenuDialog : public QDialog {
    Q_OBJECT
public:
    // Builds and shows the menu over `parent_win` and returns at once.
    explicit SettingsMenuDialog(MainWindow* parent_win);

    QPointer<MainWindow> parent_win;

    // The item buttons, top to bottom, then "閉じる".
    const std::vector<QPushButton*>& item_buttons() const { return items_; }
    QPushButton* close_button() const { return close_btn_; }

private:
    void _choose(const std::function<void(MainWindow&)>& cmd);

    void _build();
    void _fit_to_content();

    std::vector<QPushButton*> items_;
    QPushButton* close_btn_ = nullptr;
    bool chosen_ = false;
};

}  // namespace kiv::ui

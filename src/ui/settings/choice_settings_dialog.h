#pragma once

// The dialog behind the two timed settings (auto-lock minutes, clipboard-clearing seconds): a
// fixed list of choices shown as choice buttons with the current value selected, and "保存する",
// which hands the chosen value to on_save and closes. The close button discards the choice.
// A current value that is not a choice selects nothing and is saved back unchanged.

#include <QDialog>
#include <QString>
#include <functional>
#include <map>
#include <utility>
#include <vector>

class QPushButton;

namespace kiv::test {
struct ChoiceSettingsDialogPeer;
}

namespace kiv::ui {

class ChoiceButtons;

struct ChoiceSettingsConfig {
    QString title;
    QString heading;
    QString explanation;
    std::vector<std::pair<QString, int>> choices;  // (label, value); 0 means off
};

class ChoiceSettingsDialog : public QDialog {
    Q_OBJECT
    friend struct test::ChoiceSettingsDialogPeer;

public:
    // Builds and shows the dialog over `parent` and returns at once.
    ChoiceSettingsDialog(QWidget* parent, ChoiceSettingsConfig config, int current,
                         std::function<void(int)> on_save);

    const std::vector<std::pair<QString, int>>& CHOICES() const { return config_.choices; }
    int choice_var() const { return choice_var_; }
    const std::map<int, QPushButton*>& option_btns() const { return option_btns_; }
    QPushButton* save_button() const { return save_btn_; }

private:
    void _select(int value);
    void _refresh_selection_visual();
    void _save();

    void _build();
    void _fit_to_content();
    int _chosen_index() const;

    ChoiceSettingsConfig config_;
    int choice_var_;
    std::function<void(int)> on_save_;
    ChoiceButtons* buttons_ = nullptr;
    std::map<int, QPushButton*> option_btns_;
    QPushButton* save_btn_ = nullptr;
};

}  // namespace kiv::ui

#pragma once

// The question what to do with imported entries that duplicate existing ones: the list of the
// duplicates ("  site / user"), three choices (skip preselected) and the two buttons. ask() shows
// it modal over the main window and waits (events keep being processed) until it has closed.

#include <QDialog>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vault/model/json_text.h"

class QListWidget;
class QPushButton;

namespace kiv::ui {

class ChoiceButtons;

class DuplicateDialog : public QDialog {
    Q_OBJECT
public:
    // Policy values, in the order of the choice buttons.
    static const std::vector<std::string>& POLICIES();

    // `dups`: (imported entry, position of the existing entry), in import order.
    DuplicateDialog(QWidget* parent, const std::vector<std::pair<Json, std::size_t>>& dups);

    // Shows the dialog and waits: the chosen policy for "この内容で取り込む", nothing for
    // "キャンセル" and the close button.
    std::optional<std::string> ask();

    // The policy chosen at the moment.
    const std::string& chosen() const;

    // "  site / user" for one imported entry (absent or non-text members show as empty).
    static QString line_for(const Json& entry);

    QListWidget* list() const { return list_; }
    ChoiceButtons* choices() const { return choices_; }
    QPushButton* import_button() const { return import_btn_; }
    QPushButton* cancel_button() const { return cancel_btn_; }

private:
    QListWidget* list_ = nullptr;
    ChoiceButtons* choices_ = nullptr;
    QPushButton* import_btn_ = nullptr;
    QPushButton* cancel_btn_ = nullptr;
};

}  // namespace kiv::ui

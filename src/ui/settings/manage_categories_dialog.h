#pragma once

// Reorders, adds, renames and deletes categories. Every change is made (and saved) by the store
// at once and reported through on_done, so the main window's sidebar follows while the dialog is
// still open. Closing changes nothing further.

#include <QDialog>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "vault/model/json_text.h"

class QListWidget;
class QPushButton;

namespace kiv {
class PasswordStore;
}

namespace kiv::test {
struct ManageCategoriesDialogPeer;
}

namespace kiv::ui {

class ManageCategoriesDialog : public QDialog {
    Q_OBJECT
    friend struct test::ManageCategoriesDialogPeer;

public:
    // Builds and shows the dialog over `parent` and returns at once.
    ManageCategoriesDialog(QWidget* parent, PasswordStore& store,
                           std::function<void()> on_done = {});

    PasswordStore& store;

    // "{icon}  {label}" of a category record.
    static QString row_text(const Json& category);

    QListWidget* list() const { return list_; }
    QPushButton* button(const QString& text) const;

private:
    const std::vector<std::string>& _keys_order() const { return keys_order_; }
    void _reload_list();
    std::optional<std::string> _selected_key();
    void _emit_done();
    void _move_up();
    void _move_down();
    void _add();
    void _rename();
    void _delete();
    std::optional<std::string> _ask_move_target(const std::vector<Json>& others);

    void _build();
    void _center_on(QWidget* parent);
    void _move(int delta);
    // Shows a failed write; the store has taken the change back, so the views stay as they are.
    void _write_failed(const std::exception& e);
    // Asks for a category name (`typed` filled in) and passes it to `save`; after a failed write
    // asks again with the name as typed, until it is saved or the user cancels. True when `save`
    // changed something.
    bool _ask_label_and_save(const QString& title, QString typed,
                             const std::function<bool(const std::string&)>& save);

    std::function<void()> on_done_;
    std::vector<std::string> keys_order_;
    QListWidget* list_ = nullptr;
};

}  // namespace kiv::ui

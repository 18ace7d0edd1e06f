#pragma once

// One field set of the entry dialog on screen: for each field of the set a label and, 2 px below
// it, a single-line field filling the width. The masked field (the password of the standard set,
// the CSC of the card set) shares its row with "👁" (show/hide) and "コピー", and the password
// also with "生成" (the generator). The fields start empty and the masked one hidden.

#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <map>
#include <string>

#include "ui/entry/entry_fields.h"

namespace kiv::ui {

class FieldSetForm : public QWidget {
    Q_OBJECT
public:
    FieldSetForm(const std::string& mode, QWidget* parent);
    ~FieldSetForm() override;

    const std::string& mode() const { return mode_; }

    // The field of `key`, or nullptr when the set has none.
    QLineEdit* field(const std::string& key) const;
    // The masked field and its two buttons, or nullptr (bank set).
    QLineEdit* secret_field() const { return secret_; }
    QPushButton* show_button() const { return show_btn_; }
    QPushButton* copy_button() const { return copy_btn_; }
    // "生成" of the password row; nullptr in the other sets.
    QPushButton* generate_button() const { return generate_btn_; }

    bool secret_shown() const { return secret_shown_; }
    void toggle_secret();

    // Current texts of every field, exactly as typed.
    entry::FieldValues values() const;
    // Writes `values`; a field whose key is missing becomes empty.
    void set_values(const entry::FieldValues& values);
    // Empties every field.
    void clear_fields();

signals:
    void show_requested();
    void copy_requested();
    void generate_requested();

private:
    std::string mode_;
    std::map<std::string, QLineEdit*> fields_;
    QLineEdit* secret_ = nullptr;
    QPushButton* show_btn_ = nullptr;
    QPushButton* copy_btn_ = nullptr;
    QPushButton* generate_btn_ = nullptr;
    bool secret_shown_ = false;
};

}  // namespace kiv::ui

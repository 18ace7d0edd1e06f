#pragma once

// One field set of the entry dialog on screen: for each field of the set a label and, 2 px below
// it, a single-line field filling the width. The masked field (the password of the standard set,
// the CSC of the card set) shares its row with "👁" (show/hide) and "コピー", and the password
// also with "生成" (the generator). Under the password the standard set has the two-step key
// row (TotpKeyRow), which handles its own buttons. The fields start empty and the masked ones
// hidden.

#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <map>
#include <string>

#include "ui/entry/entry_fields.h"

namespace kiv::ui {

class SecretFieldRow;
class TotpKeyRow;

class FieldSetForm : public QWidget {
    Q_OBJECT
public:
    FieldSetForm(const std::string& mode, QWidget* parent);
    ~FieldSetForm() override;

    const std::string& mode() const { return mode_; }

    // The field of the set's first row.
    QLineEdit* first_field() const { return first_field_; }
    // The field of `key`, or nullptr when the set has none.
    QLineEdit* field(const std::string& key) const;
    // The masked field (password, CSC) and its two buttons, or nullptr (bank set).
    QLineEdit* secret_field() const;
    QPushButton* show_button() const;
    QPushButton* copy_button() const;
    // The two-step key row of the standard set, or nullptr.
    TotpKeyRow* totp_row() const { return totp_row_; }
    // "生成" of the password row; nullptr in the other sets.
    QPushButton* generate_button() const { return generate_btn_; }

    bool secret_shown() const;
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
    // Puts `text` into the field of `key` when that field is empty (blanks count as empty).
    void fill_if_empty(const std::string& key, const QString& text);

    std::string mode_;
    std::map<std::string, QLineEdit*> fields_;
    QLineEdit* first_field_ = nullptr;
    SecretFieldRow* secret_row_ = nullptr;
    TotpKeyRow* totp_row_ = nullptr;
    QPushButton* generate_btn_ = nullptr;
};

}  // namespace kiv::ui

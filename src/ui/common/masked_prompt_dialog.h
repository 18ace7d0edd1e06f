#pragma once

// The one-line prompt of a secret behind Dialogs::ask_masked: the question's text above the
// masked field every window uses for a password (make_masked_field, as the login window's: "●"
// for each character in the field's own look), "OK" and "キャンセル". Return takes the text,
// Escape or closing the window cancels.

#include <QDialog>

class QLabel;
class QLineEdit;

namespace kiv::ui {

class MaskedPromptDialog : public QDialog {
    Q_OBJECT
public:
    MaskedPromptDialog(QWidget* owner, const QString& title, const QString& text);

    QLabel* text_label() const { return text_; }
    QLineEdit* field() const { return field_; }

private:
    QLabel* text_ = nullptr;
    QLineEdit* field_ = nullptr;
};

}  // namespace kiv::ui

#pragma once

// The block in which a new master password is chosen, the same in the login window's set-up, both
// steps of the recovery window that set a password and the password change: the field under its
// label, the strength meter under it, then the confirmation field under its label.

#include <QString>
#include <QWidget>
#include <optional>

class QLabel;
class QLineEdit;

namespace kiv::ui {

class NewPasswordForm : public QWidget {
public:
    // Both fields masked (make_masked_field), named for accessibility by their labels.
    NewPasswordForm(QWidget* parent, const QString& label, const QString& confirmation_label);
    ~NewPasswordForm() override;

    QLineEdit* field() const { return field_; }
    QLineEdit* confirmation() const { return confirmation_; }
    QLabel* strength() const { return strength_; }

    // What is wrong with the pair as typed (new_password_problem), nothing when it will do.
    std::optional<QString> problem() const;
    // Empties both fields.
    void clear();

private:
    QLineEdit* field_ = nullptr;
    QLineEdit* confirmation_ = nullptr;
    QLabel* strength_ = nullptr;
};

}  // namespace kiv::ui

#pragma once

// "パスワードを生成": makes a password for the entry dialog's password field, either random
// characters of chosen classes or a passphrase of made-up kana words. Shows the result whole, in
// the monospaced font, with its exact strength in bits and a meter; "再生成" draws again, "使う"
// hands the result to on_use and closes, "キャンセル" and Escape close without a change; Return
// presses the focused button. The result is kept in one buffer that each draw overwrites and that
// is wiped when the dialog closes; it can be copied only through on_copy (the program's way of
// copying secrets), and not at all without it. The mode and options are remembered in the
// settings file when the dialog closes; the passwords never are.

#include <QDialog>
#include <QPointer>
#include <functional>
#include <vector>

#include "vault/passwords/password_generator.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QStackedWidget;

namespace kiv::ui {

class ChoiceButtons;
class SecretTextBox;

// (text, colour) of a strength in bits: under 64 weak, under 100 normal, otherwise strong, in
// the strength meter's colours.
std::pair<QString, const char*> generated_strength(double bits);

class PasswordGeneratorDialog : public QDialog {
    Q_OBJECT
public:
    using OnUse = std::function<void(const QString&)>;
    using OnCopy = std::function<void(const QString&)>;
    // Builds and shows the dialog over `parent`, modal, and returns at once.
    PasswordGeneratorDialog(QWidget* parent, OnUse on_use, OnCopy on_copy = {});
    ~PasswordGeneratorDialog() override;

    const GeneratorOptions& options() const { return options_; }

    // The widgets, for the tests.
    ChoiceButtons* mode_buttons() const { return mode_; }
    QSpinBox* length_box() const { return length_; }
    QCheckBox* class_box(int i) const { return classes_.at(static_cast<std::size_t>(i)); }
    QCheckBox* ambiguous_box() const { return ambiguous_; }
    QSpinBox* words_box() const { return words_; }
    QComboBox* separator_box() const { return separator_; }
    QCheckBox* capital_box() const { return capital_; }
    SecretTextBox* result_field() const { return result_; }
    QLabel* strength_label() const { return strength_; }
    QProgressBar* strength_bar() const { return bar_; }
    QPushButton* regenerate_button() const { return regenerate_btn_; }
    QPushButton* use_button() const { return use_btn_; }
    QPushButton* cancel_button() const { return cancel_btn_; }

protected:
    void done(int result) override;

private:
    void _regenerate();
    void _use();

    void _build();
    // A control changed: a new password when the options now differ from the shown one's.
    void _option_changed();
    void _read_options();
    void _remember_options();

    OnUse on_use_;
    OnCopy on_copy_;
    GeneratorOptions options_;
    GeneratorOptions loaded_;
    ChoiceButtons* mode_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QSpinBox* length_ = nullptr;
    std::vector<QCheckBox*> classes_;
    QCheckBox* ambiguous_ = nullptr;
    QSpinBox* words_ = nullptr;
    QComboBox* separator_ = nullptr;
    QCheckBox* capital_ = nullptr;
    SecretTextBox* result_ = nullptr;
    QLabel* strength_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QPushButton* regenerate_btn_ = nullptr;
    QPushButton* use_btn_ = nullptr;
    QPushButton* cancel_btn_ = nullptr;
};

}  // namespace kiv::ui

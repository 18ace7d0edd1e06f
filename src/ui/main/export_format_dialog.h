#pragma once

// The chooser between an encrypted export, a plain one and a CSV for browsers and other password
// managers. ask() shows it modal over the main window
// and waits (events keep being processed) until it has closed.

#include <QDialog>
#include <optional>
#include <string>

class QPushButton;

namespace kiv::ui {

class ExportFormatDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* ENCRYPTED = "encrypted";
    static constexpr const char* PLAIN = "plain";
    static constexpr const char* CSV = "csv";

    explicit ExportFormatDialog(QWidget* parent);

    // Shows the chooser and waits: "encrypted", "plain", "csv", or nothing for "キャンセル" and the
    // close button.
    std::optional<std::string> ask();

    QPushButton* encrypted_button() const { return encrypted_btn_; }
    QPushButton* plain_button() const { return plain_btn_; }
    QPushButton* csv_button() const { return csv_btn_; }
    QPushButton* cancel_button() const { return cancel_btn_; }

private:
    void _choose(std::optional<std::string> result);

    std::optional<std::string> result_;
    QPushButton* encrypted_btn_ = nullptr;
    QPushButton* plain_btn_ = nullptr;
    QPushButton* csv_btn_ = nullptr;
    QPushButton* cancel_btn_ = nullptr;
};

}  // namespace kiv::ui

#pragma once

// Shows a newly issued recovery code once: copy (cleared from the clipboard 60 s after the last
// copy, even after the dialog is gone), a tick box "安全な場所に控えました" that enables "続ける",
// and nothing else: the close button, Escape and Return do nothing (Return only presses the
// focused button, as in every window). on_close is called exactly once, after the dialog has been
// destroyed, when the user leaves it with "続ける".

#include <QDialog>
#include <QPointer>
#include <functional>
#include <string_view>

class QCheckBox;
class QLabel;
class QPushButton;

namespace kiv::test {
struct RecoveryCodeDialogPeer;
}

namespace kiv::ui {

class ClipboardClearer;
class StatusLine;

class RecoveryCodeDialog : public QDialog {
    Q_OBJECT
    friend struct test::RecoveryCodeDialogPeer;

public:
    // Builds and shows the dialog over `parent` and returns at once. `code` is UTF-8.
    RecoveryCodeDialog(QWidget* parent, std::string_view code, std::function<void()> on_close = {});
    ~RecoveryCodeDialog() override;

    QLabel* code_label() const { return code_label_; }
    QPushButton* copy_button() const { return copy_btn_; }
    StatusLine* copy_status() const { return copy_status_; }
    QCheckBox* confirm_box() const { return confirm_box_; }
    QPushButton* continue_button() const { return continue_btn_; }

public slots:
    void reject() override;  // Escape: ignored

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void _copy();
    void _continue();

    QString code_;
    std::function<void()> on_close_;
    bool leaving_ = false;
    QPointer<ClipboardClearer> pending_clear_;
    QLabel* code_label_ = nullptr;
    QPushButton* copy_btn_ = nullptr;
    StatusLine* copy_status_ = nullptr;
    QCheckBox* confirm_box_ = nullptr;
    QPushButton* continue_btn_ = nullptr;
};

}  // namespace kiv::ui

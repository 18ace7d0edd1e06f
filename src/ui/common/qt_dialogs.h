/*
 * Declares the Qt implementation of the Dialogs interface, which callers reach through dialogs()
 * and give an owner widget. Each question hands its answer back as the return value, so the call
 * has to wait for the user. Boxes run an event loop of their own meanwhile, and the owner may be
 * destroyed before the call returns. Code that touches its window afterwards therefore checks a
 * QPointer first, as EntryDialog::_try_close does.
 */
#pragma once

// The production Dialogs: QMessageBox, QInputDialog (clear text), the masked prompt
// (masked_prompt_dialog.h) and QFileDialog, with Japanese button texts.

#include "ui/common/dialogs.h"

namespace kiv::ui {

class QtDialogs : public Dialogs {
public:
    void info(QWidget* owner, const QString& title, const QString& text) override;
    void warning(QWidget* owner, const QString& title, const QString& text) override;
    void error(QWidget* owner, const QString& title, const QString& text) override;
    bool info_with_check(QWidget* owner, const QString& title, const QString& text,
                         const QString& check_text, bool checked) override;
    bool ask_yes_no(QWidget* owner, const QString& title, const QString& text,
                    QuestionIcon icon) override;
    YesNoCancel ask_yes_no_cancel(QWidget* owner, const QString& title,
                                  const QString& text) override;
    int ask_choice(QWidget* owner, const QString& title, const QString& text,
                   const std::vector<QString>& buttons, int escape) override;
    // The answer comes back as a Secret, where ask_text gives an ordinary QString.
    std::optional<Secret> ask_masked(QWidget* owner, const QString& title,
                                     const QString& text) override;
    std::optional<QString> ask_text(QWidget* owner, const QString& title, const QString& text,
                                    const QString& initial) override;
    std::optional<QString> open_file(QWidget* owner, const FileDialogRequest& request) override;
    std::optional<QString> save_file(QWidget* owner, const FileDialogRequest& request) override;
};

// The Qt name filter for `types` ("パスワードデータ (*.dat);;すべてのファイル (*)").
QString qt_name_filter(const std::vector<FileType>& types);

}  // namespace kiv::ui

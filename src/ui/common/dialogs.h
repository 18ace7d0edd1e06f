#pragma once

// The one door to the platform's standard message boxes, questions, the masked one-line prompt and
// the file dialogs. Windows call dialogs(); production shows the Qt dialogs, tests install a
// scripted double with set_dialogs().

#include <QString>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "vault/crypto/secret.h"

namespace kiv::ui {

// One entry of a file dialog's type list: label and pattern ("*.dat", "*.*" for every file).
struct FileType {
    QString label;
    QString pattern;
};

struct FileDialogRequest {
    QString title;
    QString initial_dir;        // empty: the dialog's own choice
    QString initial_file;       // save dialogs: the proposed file name
    QString default_extension;  // save dialogs: ".dat", ".json"... appended when none is typed
    std::vector<FileType> types;
    // Save dialogs: whether the dialog itself asks before an existing file is chosen. Off where
    // the flow asks its own question (or has nothing to ask, as for the file already in use).
    bool confirm_overwrite = true;
};

enum class YesNoCancel { yes, no, cancel };

// The icon of a yes/no question: the question mark, or the warning sign before a risky step.
enum class QuestionIcon { question, warning };

class Dialogs {
public:
    virtual ~Dialogs() = default;

    // Message boxes owned by `owner` (may be null); they return when the user closes them.
    virtual void info(QWidget* owner, const QString& title, const QString& text) = 0;
    virtual void warning(QWidget* owner, const QString& title, const QString& text) = 0;
    virtual void error(QWidget* owner, const QString& title, const QString& text) = 0;
    // An information box with one tick box under its text, ticked when `checked`: whether the
    // tick box was ticked when the box was closed.
    virtual bool info_with_check(QWidget* owner, const QString& title, const QString& text,
                                 const QString& check_text, bool checked) = 0;

    // Questions: true for yes. Closing a yes/no box counts as no; yes/no/cancel: as cancel.
    virtual bool ask_yes_no(QWidget* owner, const QString& title, const QString& text,
                            QuestionIcon icon = QuestionIcon::question) = 0;
    virtual YesNoCancel ask_yes_no_cancel(QWidget* owner, const QString& title,
                                          const QString& text) = 0;
    // A question answered by one of `buttons` (left to right): the index of the one clicked.
    // Closing the box (or Esc) counts as `escape`, an index of `buttons`.
    virtual int ask_choice(QWidget* owner, const QString& title, const QString& text,
                           const std::vector<QString>& buttons, int escape) = 0;

    // The one-line prompt with masking ("●"): the typed text (UTF-8) or nothing when cancelled.
    virtual std::optional<Secret> ask_masked(QWidget* owner, const QString& title,
                                             const QString& text) = 0;

    // The one-line prompt in clear text, `initial` filled in: the text as typed, or nothing when
    // cancelled.
    virtual std::optional<QString> ask_text(QWidget* owner, const QString& title,
                                            const QString& text,
                                            const QString& initial = QString()) = 0;

    // The chosen path, or nothing when cancelled.
    virtual std::optional<QString> open_file(QWidget* owner, const FileDialogRequest& request) = 0;
    virtual std::optional<QString> save_file(QWidget* owner, const FileDialogRequest& request) = 0;
};

// The dialogs in use: the Qt ones unless a test has installed others.
Dialogs& dialogs();

// Installs `replacement`; nullptr puts the Qt dialogs back. Tests only.
void set_dialogs(std::shared_ptr<Dialogs> replacement);

}  // namespace kiv::ui

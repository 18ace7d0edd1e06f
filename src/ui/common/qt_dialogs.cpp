/*
 * Shows each question as a modal Qt dialog built on the stack: the call blocks in exec(), reads
 * the answer from the dialog and destroys it on return. The message boxes share one pattern, in
 * which standard buttons get fixed captions and an escape button is named where closing the box
 * must mean a certain answer. The prompts and file dialogs return nullopt for a cancel, which
 * keeps it apart from an empty text.
 */
#include "ui/common/qt_dialogs.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>

#include "ui/common/masked_prompt_dialog.h"
#include "ui/common/qt_text.h"
#include "ui/style/style_entry.h"
#include "ui/widgets/wrap_label.h"

namespace kiv::ui {
namespace {

const QString YES = QStringLiteral("はい");
const QString NO = QStringLiteral("いいえ");
const QString CANCEL = QStringLiteral("キャンセル");
const QString OK = QStringLiteral("OK");

// Qt breaks the lines of the boxes' and prompts' texts itself: each text goes through
// keep_counts_whole, so that a number stays on the line of the word that counts it.
void show_box(QWidget* owner, QMessageBox::Icon icon, const QString& title, const QString& text) {
    // The OK button is created by the constructor's button mask, so button() finds it and its
    // caption can be replaced.
    QMessageBox box(icon, title, keep_counts_whole(text), QMessageBox::Ok, owner);
    box.button(QMessageBox::Ok)->setText(OK);
    box.exec();
}

QString pattern_for_qt(const QString& pattern) {
    // "*.*" means every file on Windows; on POSIX names need not have a dot.
    return pattern == QStringLiteral("*.*") ? QStringLiteral("*") : pattern;
}

}  // namespace

// Joins the types into Qt's filter syntax: {"Data", "*.dat"} and {"All", "*.*"} become "Data
// (*.dat);;All (*)". An empty list gives an empty filter.
QString qt_name_filter(const std::vector<FileType>& types) {
    QStringList parts;
    for (const auto& t : types) {
        // Both values go into one arg() call, so a "%1" or "%2" inside a label is not replaced in
        // a second pass.
        parts << QStringLiteral("%1 (%2)").arg(t.label, pattern_for_qt(t.pattern));
    }
    return parts.join(QStringLiteral(";;"));
}

void QtDialogs::info(QWidget* owner, const QString& title, const QString& text) {
    show_box(owner, QMessageBox::Information, title, text);
}

void QtDialogs::warning(QWidget* owner, const QString& title, const QString& text) {
    show_box(owner, QMessageBox::Warning, title, text);
}

void QtDialogs::error(QWidget* owner, const QString& title, const QString& text) {
    show_box(owner, QMessageBox::Critical, title, text);
}

bool QtDialogs::info_with_check(QWidget* owner, const QString& title, const QString& text,
                                const QString& check_text, bool checked) {
    QMessageBox box(QMessageBox::Information, title, keep_counts_whole(text), QMessageBox::Ok,
                    owner);
    box.button(QMessageBox::Ok)->setText(OK);
    auto* tick = new QCheckBox(keep_counts_whole(check_text), &box);
    // The accessible name takes the text as given, without what keep_counts_whole may have changed
    // in it.
    tick->setAccessibleName(check_text);
    tick->setChecked(checked);
    box.setCheckBox(tick);  // the box owns it from here
    box.exec();
    // The tick box is a child of `box` and has to be read before `box` goes out of scope.
    return tick->isChecked();
}

bool QtDialogs::ask_yes_no(QWidget* owner, const QString& title, const QString& text,
                           QuestionIcon icon) {
    QMessageBox box(icon == QuestionIcon::warning ? QMessageBox::Warning : QMessageBox::Question,
                    title, keep_counts_whole(text), QMessageBox::Yes | QMessageBox::No, owner);
    box.button(QMessageBox::Yes)->setText(YES);
    box.button(QMessageBox::No)->setText(NO);
    // Makes Esc and the window's close button return No, so only a click on "はい" gives true.
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

YesNoCancel QtDialogs::ask_yes_no_cancel(QWidget* owner, const QString& title,
                                         const QString& text) {
    QMessageBox box(QMessageBox::Question, title, keep_counts_whole(text),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, owner);
    box.button(QMessageBox::Yes)->setText(YES);
    box.button(QMessageBox::No)->setText(NO);
    box.button(QMessageBox::Cancel)->setText(CANCEL);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
        case QMessageBox::Yes:
            return YesNoCancel::yes;
        case QMessageBox::No:
            return YesNoCancel::no;
        // Covers Cancel and, through the escape button, a closed box.
        default:
            return YesNoCancel::cancel;
    }
}

int QtDialogs::ask_choice(QWidget* owner, const QString& title, const QString& text,
                          const std::vector<QString>& buttons, int escape) {
    // Starts without standard buttons, since the answers are the caller's own labels.
    QMessageBox box(QMessageBox::Question, title, keep_counts_whole(text), QMessageBox::NoButton,
                    owner);
    // Keeps the buttons in the order of `buttons`, so that a position in this vector is the index
    // to return.
    std::vector<QPushButton*> added;
    for (const QString& label : buttons) {
        QPushButton* button = box.addButton(label, QMessageBox::ActionRole);
        button->setAccessibleName(label);
        added.push_back(button);
    }
    // An index outside the list names no button and sets no escape button; it is still what the
    // function returns when none of the added buttons was clicked.
    if (escape >= 0 && escape < static_cast<int>(added.size())) {
        box.setEscapeButton(added[static_cast<std::size_t>(escape)]);
    }
    if (!added.empty()) box.setDefaultButton(added.front());
    box.exec();
    // For custom buttons the return value of exec() does not tell which one was clicked, so the
    // button itself is looked up. With three buttons and `escape` 2, a click on the second gives
    // 1, while Esc counts as a click on the third and gives 2.
    const auto it = std::find(added.begin(), added.end(), box.clickedButton());
    return it == added.end() ? escape : static_cast<int>(it - added.begin());
}

std::optional<Secret> QtDialogs::ask_masked(QWidget* owner, const QString& title,
                                            const QString& text) {
    // The masked field of every password field (the login window's), not QInputDialog's: that
    // one takes the platform's look for the field and showed no mask under Wine.
    MaskedPromptDialog dialog(owner, title, text);
    const bool ok = dialog.exec() == QDialog::Accepted;
    QString typed = dialog.field()->text();
    // The field is emptied after either outcome, once its text has been taken out.
    dialog.field()->clear();
    if (!ok) {
        typed.fill(QChar(u'\0'));
        return std::nullopt;
    }
    // The secret is built from the UTF-8 bytes with their length, which is counted in bytes and
    // not characters: "あ" is one character but three bytes. The fills must stay below this
    // construction, as they overwrite its source with zeros.
    QByteArray bytes = typed.toUtf8();
    Secret secret(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    bytes.fill('\0');
    typed.fill(QChar(u'\0'));
    return secret;
}

std::optional<QString> QtDialogs::ask_text(QWidget* owner, const QString& title,
                                           const QString& text, const QString& initial) {
    QInputDialog dialog(owner);
    dialog.setWindowTitle(title);
    dialog.setLabelText(keep_counts_whole(text));
    dialog.setTextEchoMode(QLineEdit::Normal);
    // QInputDialog creates its line edit on demand, and setTextEchoMode above has made it exist by
    // now. The call comes before setTextValue so that `initial` meets the changed limit and not
    // the field's default one.
    if (auto* field = dialog.findChild<QLineEdit*>()) lift_length_limit(field);
    dialog.setTextValue(initial);
    dialog.setOkButtonText(OK);
    dialog.setCancelButtonText(CANCEL);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.textValue();
}

std::optional<QString> QtDialogs::open_file(QWidget* owner, const FileDialogRequest& request) {
    QFileDialog dialog(owner, request.title, request.initial_dir, qt_name_filter(request.types));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // An accepted dialog with no file selected is treated like a cancel, which makes constFirst()
    // below valid.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().constFirst();
}

std::optional<QString> QtDialogs::save_file(QWidget* owner, const FileDialogRequest& request) {
    QFileDialog dialog(owner, request.title, request.initial_dir, qt_name_filter(request.types));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Qt's option is the negative of the request's: `confirm_overwrite` true has to switch
    // DontConfirmOverwrite off.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirm_overwrite);
    QString suffix = request.default_extension;
    // The request writes the extension with its dot, the suffix is handed over without it: ".dat"
    // becomes "dat". With an empty extension no suffix is set, and a name typed without one stays
    // as it is.
    if (suffix.startsWith(QLatin1Char('.'))) suffix.remove(0, 1);
    if (!suffix.isEmpty()) dialog.setDefaultSuffix(suffix);
    // The proposed name is only a preselection, which the user can replace.
    if (!request.initial_file.isEmpty()) dialog.selectFile(request.initial_file);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().constFirst();
}

}  // namespace kiv::ui

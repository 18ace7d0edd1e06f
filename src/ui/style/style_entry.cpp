#include "ui/style/style_entry.h"

#include "ui/style/fonts.h"
#include "ui/style/masked_field.h"
#include "ui/style/palette.h"

namespace kiv::ui {

void style_entry(QLineEdit* e, std::optional<QString> show) {
    lift_length_limit(e);
    QString sheet = QStringLiteral(
                        "QLineEdit { background-color: %1; color: %2; border: 1px solid %3;"
                        " border-radius: 0px; padding: 3px 4px; selection-background-color: %4;"
                        " selection-color: %2; }"
                        "QLineEdit:focus { border: 1px solid %5; }"
                        "QLineEdit:read-only { background-color: %1; }")
                        .arg(QString::fromLatin1(ENTRY_BG), QString::fromLatin1(ENTRY_FG),
                             QString::fromLatin1(BORDER), QString::fromLatin1(SEL_BG),
                             QString::fromLatin1(ACCENT));
    if (show && !show->isEmpty()) {
        sheet += QStringLiteral("QLineEdit { lineedit-password-character: %1; }")
                     .arg(static_cast<unsigned>(show->at(0).unicode()));
        set_masked(e, true);
    }
    e->setStyleSheet(sheet);
    e->setFont(font(FONT_ENTRY));
    e->setFrame(false);
}

void style_read_only_entry(QLineEdit* e) {
    style_entry(e);
    e->setReadOnly(true);
    e->setCursor(Qt::ArrowCursor);
    e->setStyleSheet(e->styleSheet() +
                     QStringLiteral("QLineEdit, QLineEdit:read-only { background-color: %1;"
                                    " color: %2; }")
                         .arg(QString::fromLatin1(SIDE_BG), QString::fromLatin1(FG_DIM)));
}

void lift_length_limit(QLineEdit* e) {
    e->setMaxLength(NO_LENGTH_LIMIT);
}

void set_masked(QLineEdit* e, bool masked) {
    e->setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
    e->setInputMethodHints((e->inputMethodHints() & ~Qt::ImhHiddenText) | SECRET_INPUT_HINTS);
    if (auto* field = qobject_cast<MaskedField*>(e)) field->fit_to_mask();
}

QLineEdit* make_masked_field(QWidget* parent, const QString& accessible_name) {
    auto* e = new MaskedField(parent);
    style_entry(e, QString(QChar(PASSWORD_MASK)));
    e->setAccessibleName(accessible_name);
    return e;
}

}  // namespace kiv::ui

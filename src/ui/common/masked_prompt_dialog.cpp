/*
 * Builds the prompt from top to bottom: wrapped question, masked field, button row. It only
 * collects input; the caller runs exec(), reads field() afterwards and is the one to clear it.
 */
#include "ui/common/masked_prompt_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/style/char_width.h"
#include "ui/style/style_entry.h"
#include "ui/widgets/wrap_label.h"

namespace kiv::ui {

MaskedPromptDialog::MaskedPromptDialog(QWidget* owner, const QString& title, const QString& text)
    : QDialog(owner) {
    setWindowTitle(title);
    auto* body = new QVBoxLayout(this);
    // Qt breaks the text's lines itself: a number stays on the line of the word that counts it.
    text_ = new QLabel(keep_counts_whole(text), this);
    text_->setWordWrap(true);
    body->addWidget(text_);
    field_ = make_masked_field(this, title);
    // Room for about 30 characters is a minimum width, not a limit on the length typed.
    field_->setMinimumWidth(chars_width(field_, 30));
    text_->setBuddy(field_);
    body->addWidget(field_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("キャンセル"));
    // The button box only emits signals; these two connections are what end exec() with Accepted
    // or Rejected.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    body->addWidget(buttons);
    field_->setFocus(Qt::OtherFocusReason);
}

}  // namespace kiv::ui

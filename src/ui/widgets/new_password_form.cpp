/*
 * Stacks two masked fields with a strength meter between them and leaves judging the typed pair to
 * new_password_problem. The form keeps no copy of the passwords; they are in the fields alone.
 */
#include "ui/widgets/new_password_form.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "ui/style/fonts.h"
#include "ui/style/palette.h"
#include "ui/style/style_entry.h"
#include "ui/widgets/decorations.h"
#include "ui/widgets/strength_meter.h"

namespace kiv::ui {

NewPasswordForm::NewPasswordForm(QWidget* parent, const QString& label,
                                 const QString& confirmation_label)
    : QWidget(parent) {
    auto* body = new QVBoxLayout(this);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    body->addWidget(make_label(this, label, FONT_S, FG));
    body->addSpacing(2);
    field_ = make_masked_field(this, label);
    body->addWidget(field_);
    body->addSpacing(10);
    strength_ = attach_strength_meter(this, field_);
    strength_->setAccessibleName(QStringLiteral("パスワードの強さ"));
    body->addWidget(strength_);
    body->addSpacing(8);
    body->addWidget(make_label(this, confirmation_label, FONT_S, FG));
    body->addSpacing(2);
    confirmation_ = make_masked_field(this, confirmation_label);
    body->addWidget(confirmation_);
}

NewPasswordForm::~NewPasswordForm() {
    // The fields still exist here, because the base class destructor deletes the child widgets
    // only after this body has run.
    clear();
}

std::optional<QString> NewPasswordForm::problem() const {
    // Reads the fields afresh at each call, so an earlier answer no longer counts once either
    // field has been edited.
    return new_password_problem(field_->text(), confirmation_->text());
}

void NewPasswordForm::clear() {
    field_->clear();
    confirmation_->clear();
}

}  // namespace kiv::ui

#include "ui/entry/field_set_form.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "ui/entry/secret_field_row.h"
#include "ui/entry/totp_key_row.h"
#include "ui/style/style_entry.h"
#include "ui/widgets/decorations.h"

namespace kiv::ui {

FieldSetForm::FieldSetForm(const std::string& mode, QWidget* parent)
    : QWidget(parent), mode_(mode) {
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    bool first = true;
    for (const entry::FieldSpec& spec : entry::field_specs(mode_)) {
        v->addSpacing(first ? 4 : 8);
        first = false;
        v->addWidget(make_label(this, spec.label, FONT_S, FG_DIM));
        v->addSpacing(2);
        QLineEdit* e = nullptr;
        if (std::string_view(spec.key) == entry::TOTP) {
            totp_row_ = new TotpKeyRow(spec.label, this);
            e = totp_row_->field();
            // A setup code names the service and the account: they fill the fields still empty.
            connect(totp_row_, &TotpKeyRow::qr_key_read, this,
                    [this](const QString& issuer, const QString& account) {
                        fill_if_empty("site", issuer);
                        fill_if_empty("user", account);
                    });
            v->addWidget(totp_row_);
        } else if (spec.masked) {
            secret_row_ = new SecretFieldRow(spec.label, this);
            e = secret_row_->field();
            if (std::string_view(spec.key) == "password") {
                generate_btn_ = secret_row_->add_button(QStringLiteral("生成"),
                                                        QStringLiteral("パスワードを生成"));
                connect(generate_btn_, &QPushButton::clicked, this,
                        &FieldSetForm::generate_requested);
            }
            v->addWidget(secret_row_);
            connect(secret_row_->show_button(), &QPushButton::clicked, this,
                    &FieldSetForm::show_requested);
            connect(secret_row_->copy_button(), &QPushButton::clicked, this,
                    &FieldSetForm::copy_requested);
        } else {
            e = new QLineEdit(this);
            e->setAccessibleName(spec.label);
            style_entry(e);
            v->addWidget(e);
        }
        fields_[spec.key] = e;
        if (first_field_ == nullptr) first_field_ = e;
    }
    v->addStretch(1);
}

FieldSetForm::~FieldSetForm() {
    clear_fields();
}

void FieldSetForm::fill_if_empty(const std::string& key, const QString& text) {
    QLineEdit* e = field(key);
    if (e != nullptr && e->text().trimmed().isEmpty() && !text.trimmed().isEmpty())
        e->setText(text.trimmed());
}

QLineEdit* FieldSetForm::field(const std::string& key) const {
    const auto it = fields_.find(key);
    return it != fields_.end() ? it->second : nullptr;
}

QLineEdit* FieldSetForm::secret_field() const {
    return secret_row_ != nullptr ? secret_row_->field() : nullptr;
}

QPushButton* FieldSetForm::show_button() const {
    return secret_row_ != nullptr ? secret_row_->show_button() : nullptr;
}

QPushButton* FieldSetForm::copy_button() const {
    return secret_row_ != nullptr ? secret_row_->copy_button() : nullptr;
}

bool FieldSetForm::secret_shown() const {
    return secret_row_ != nullptr && secret_row_->shown();
}

void FieldSetForm::toggle_secret() {
    if (secret_row_ != nullptr) secret_row_->toggle_shown();
}

entry::FieldValues FieldSetForm::values() const {
    entry::FieldValues out;
    for (const auto& [key, e] : fields_)
        out[key] = e->text();
    return out;
}

void FieldSetForm::set_values(const entry::FieldValues& values) {
    for (const auto& [key, e] : fields_) {
        const auto it = values.find(key);
        e->setText(it != values.end() ? it->second : QString());
    }
}

void FieldSetForm::clear_fields() {
    for (const auto& [key, e] : fields_)
        e->clear();
}

}  // namespace kiv::ui

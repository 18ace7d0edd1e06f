#include "ui/entry/field_set_form.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "ui/style/decorations.h"
#include "ui/style/flat_button.h"
#include "ui/style/style_entry.h"

namespace kiv::ui {
namespace {

QPushButton* side_button(QWidget* parent, const QString& text, const QString& accessible_name,
                         const FontSpec& spec) {
    auto* b = new QPushButton(text, parent);
    b->setFlat(true);
    b->setAutoDefault(false);
    b->setDefault(false);
    b->setCursor(Qt::PointingHandCursor);
    b->setFont(ui::font(spec));
    b->setAccessibleName(accessible_name);
    // The same two colours while pressed ("active").
    b->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: %2; border: none;"
                                    " padding: 3px 8px; }"
                                    "QPushButton:pressed { background-color: %1; color: %2; }")
                         .arg(QString::fromLatin1(ACCENT2), QString::fromLatin1(FG_ON_DARK)));
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    return b;
}

}  // namespace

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
        auto* e = new QLineEdit(this);
        e->setAccessibleName(spec.label);
        if (spec.masked) {
            style_entry(e, QString(QChar(PASSWORD_MASK)));
            secret_ = e;
            auto* row = new QHBoxLayout();
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(0);
            row->addWidget(e, 1);
            row->addSpacing(5);
            show_btn_ = side_button(this, QStringLiteral("👁"),
                                    QStringLiteral("%1を表示／隠す").arg(spec.label), FONT_B);
            row->addWidget(show_btn_);
            row->addSpacing(3);
            copy_btn_ = side_button(this, QStringLiteral("コピー"),
                                    QStringLiteral("%1をコピー").arg(spec.label), FONT_S);
            row->addWidget(copy_btn_);
            if (std::string_view(spec.key) == "password") {
                row->addSpacing(3);
                generate_btn_ = side_button(this, QStringLiteral("生成"),
                                            QStringLiteral("パスワードを生成"), FONT_S);
                row->addWidget(generate_btn_);
                connect(generate_btn_, &QPushButton::clicked, this,
                        &FieldSetForm::generate_requested);
            }
            v->addLayout(row);
            connect(show_btn_, &QPushButton::clicked, this, &FieldSetForm::show_requested);
            connect(copy_btn_, &QPushButton::clicked, this, &FieldSetForm::copy_requested);
        } else {
            style_entry(e);
            v->addWidget(e);
        }
        fields_[spec.key] = e;
    }
    v->addStretch(1);
}

FieldSetForm::~FieldSetForm() {
    clear_fields();
}

QLineEdit* FieldSetForm::field(const std::string& key) const {
    const auto it = fields_.find(key);
    return it != fields_.end() ? it->second : nullptr;
}

void FieldSetForm::toggle_secret() {
    if (secret_ == nullptr) return;
    secret_shown_ = !secret_shown_;
    set_masked(secret_, !secret_shown_);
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

#include "ui/entry/secret_field_row.h"

#include "ui/style/palette.h"
#include "ui/style/style_entry.h"
#include "ui/widgets/return_press.h"

namespace kiv::ui {

QPushButton* SecretFieldRow::make_side_button(QWidget* parent, const QString& text,
                                              const QString& accessible_name,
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
    press_on_return(b);
    return b;
}

SecretFieldRow::SecretFieldRow(const QString& label, QWidget* parent)
    : QWidget(parent), row_(new QHBoxLayout(this)), field_(make_masked_field(this, label)) {
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(0);
    row_->addWidget(field_, 1);
    row_->addSpacing(5);
    show_btn_ = make_side_button(this, QStringLiteral("👁"),
                                 QStringLiteral("%1を表示／隠す").arg(label), FONT_B);
    row_->addWidget(show_btn_);
    row_->addSpacing(3);
    copy_btn_ = make_side_button(this, QStringLiteral("コピー"),
                                 QStringLiteral("%1をコピー").arg(label), FONT_S);
    row_->addWidget(copy_btn_);
}

void SecretFieldRow::set_shown(bool shown) {
    shown_ = shown;
    set_masked(field_, !shown_);
}

QPushButton* SecretFieldRow::add_button(const QString& text, const QString& accessible_name,
                                        const FontSpec& spec) {
    QPushButton* b = make_side_button(this, text, accessible_name, spec);
    row_->addSpacing(3);
    row_->addWidget(b);
    return b;
}

}  // namespace kiv::ui

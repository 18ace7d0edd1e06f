/*
 * Rates a new master password by its length alone and shows the result in a label that follows the
 * field. The final check and the live label both count with char_count against the same minimum,
 * so they agree on what is too short.
 */
#include "ui/widgets/strength_meter.h"

#include "ui/style/fonts.h"
#include "ui/style/palette.h"

namespace kiv::ui {

// UCS-4 has one element per code point, so an emoji stored as two UTF-16 units counts once.
int char_count(const QString& text) {
    return static_cast<int>(text.toUcs4().size());
}

std::optional<QString> new_password_problem(const QString& pw, const QString& confirmation) {
    // Checked first: a password that is both short and mistyped gets the mismatch message.
    if (pw != confirmation) return QStringLiteral("パスワードが一致しません");
    if (char_count(pw) < MIN_MASTER_LEN) {
        return QStringLiteral("%1文字以上で設定してください").arg(MIN_MASTER_LEN);
    }
    return std::nullopt;
}

std::pair<QString, QColor> master_password_strength(const QString& pw) {
    const int n = char_count(pw);
    if (n == 0) return {QString(), QColor(QString::fromLatin1(FG_DIM))};
    if (n < MIN_MASTER_LEN) {
        // 9 characters give 12 - 9 = 3 still to add.
        return {QStringLiteral("弱い（あと%1文字以上）").arg(MIN_MASTER_LEN - n),
                QColor(QString::fromLatin1(DANGER))};
    }
    // Reached with 12 to 15 characters.
    if (n < 16) return {QStringLiteral("普通"), QColor(QString::fromLatin1(STRENGTH_MEDIUM))};
    return {QStringLiteral("強い"), QColor(QString::fromLatin1(STRENGTH_STRONG))};
}

QLabel* attach_strength_meter(QWidget* parent, QLineEdit* field) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font(FONT_S));
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setAccessibleName(QStringLiteral("パスワードの強さ"));
    // Keep one line of height while empty so the form does not jump.
    label->setMinimumHeight(label->fontMetrics().height());
    auto update = [label](const QString& text) {
        const auto [shown, colour] = master_password_strength(text);
        label->setText(shown);
        // The accessible name stays fixed, so the rating is passed on as the description.
        label->setAccessibleDescription(shown);
        label->setStyleSheet(QStringLiteral("QLabel { color: %1; background-color: %2; }")
                                 .arg(colour.name(), QString::fromLatin1(DARK_BG)));
    };
    // With the label as context the connection ends when the label is destroyed, so the lambda
    // never uses a dangling pointer.
    QObject::connect(field, &QLineEdit::textChanged, label, update);
    // textChanged reports only later changes; this call covers text already in the field.
    update(field->text());
    return label;
}

}  // namespace kiv::ui

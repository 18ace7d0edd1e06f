#include "ui/settings/move_target_dialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QVBoxLayout>

#include "ui/style/char_width.h"
#include "ui/style/window_geometry.h"
#include "ui/widgets/decorations.h"
#include "ui/widgets/flat_button.h"

namespace kiv::ui {

MoveTargetDialog::MoveTargetDialog(QWidget* parent, const QStringList& row_texts)
    : QDialog(parent) {
    const QString title = QStringLiteral("移動先カテゴリ");
    setWindowTitle(title);
    setAccessibleName(title);
    setWindowModality(Qt::ApplicationModal);
    setSizeGripEnabled(false);
    set_background(this, DARK_BG);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(16, 16, 16, 0);
    root->setSpacing(0);
    const QString question =
        QStringLiteral("削除するカテゴリ内のエントリを、どのカテゴリへ移しますか？");
    auto* text = make_label(this, question, FONT_S, FG, Qt::AlignLeft, 440);
    text->setAccessibleName(question);
    root->addWidget(text);
    root->addSpacing(16);

    combo_ = new QComboBox(this);
    combo_->setEditable(false);
    combo_->setAccessibleName(QStringLiteral("移動先"));
    combo_->setFont(ui::font(FONT_S));
    combo_->addItems(row_texts);
    combo_->setCurrentIndex(row_texts.isEmpty() ? -1 : 0);
    // 40 characters of its font for the text, plus the frame and the arrow the style adds.
    QStyleOptionComboBox option;
    option.initFrom(combo_);
    const QSize text_size(chars_width(combo_, 40), combo_->fontMetrics().height());
    combo_->setMinimumWidth(
        combo_->style()->sizeFromContents(QStyle::CT_ComboBox, &option, text_size, combo_).width());
    root->addWidget(combo_, 0, Qt::AlignLeft);
    root->addSpacing(8);

    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 16, 0, 16);
    row->addStretch(1);
    ok_btn_ = make_btn(
        this, QStringLiteral("OK"), [this] { accept(); }, ButtonStyle{.width = 8});
    row->addWidget(ok_btn_);
    row->addSpacing(12);
    cancel_btn_ = make_btn(
        this, QStringLiteral("キャンセル"), [this] { reject(); },
        ButtonStyle{.bg = ACCENT2, .width = 10});
    row->addWidget(cancel_btn_);
    row->addStretch(1);
    root->addLayout(row);

    // 40 px right of and below the category dialog's top-left corner on the screen.
    setFixedSize(480, 190);
    if (parent != nullptr) move(parent->mapToGlobal(QPoint(0, 0)) + QPoint(40, 40));
}

std::optional<QString> MoveTargetDialog::ask() {
    // exec() runs the nested event loop until the window is gone; Escape and the close button
    // reject it.
    if (exec() != QDialog::Accepted || combo_->currentIndex() < 0) return std::nullopt;
    return combo_->currentText();
}

}  // namespace kiv::ui

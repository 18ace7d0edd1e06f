#include "ui/widgets/wrapping_row.h"

#include <QBoxLayout>
#include <QResizeEvent>

namespace kiv::ui {

WrappingRow::WrappingRow(QWidget* parent)
    : QWidget(parent),
      outer_(new QBoxLayout(QBoxLayout::LeftToRight, this)),
      first_(new QHBoxLayout),
      second_(new QHBoxLayout) {
    outer_->setContentsMargins(0, 0, 0, 0);
    outer_->setSpacing(0);
    first_->setSpacing(0);
    second_->setSpacing(0);
    outer_->addLayout(first_);
    outer_->addLayout(second_, 1);
}

void WrappingRow::set_gap(int across, int down) {
    gap_across_ = across;
    gap_down_ = down;
    outer_->setSpacing(stacked() ? gap_down_ : gap_across_);
}

bool WrappingRow::stacked() const {
    return outer_->direction() == QBoxLayout::TopToBottom;
}

int WrappingRow::side_by_side_width() const {
    const QMargins m = outer_->contentsMargins();
    return first_->minimumSize().width() + gap_across_ + second_->minimumSize().width() + m.left() +
           m.right();
}

void WrappingRow::arrange(int width) {
    const bool stack = width < side_by_side_width();
    if (stack == stacked()) return;
    outer_->setDirection(stack ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    outer_->setSpacing(stack ? gap_down_ : gap_across_);
    updateGeometry();
}

void WrappingRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange(event->size().width());
}

}  // namespace kiv::ui

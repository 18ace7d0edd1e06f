#pragma once

// Paints the entry list's rows 30 px high. Texts of the category column (an emoji and a label)
// are drawn once into a pixmap and then copied: a colour emoji is a compressed bitmap that would
// otherwise be decoded again for every row on every repaint.

#include <QStyledItemDelegate>

namespace kiv::ui {

class EntryListDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

}  // namespace kiv::ui

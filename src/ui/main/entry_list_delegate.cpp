#include "ui/main/entry_list_delegate.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QStyle>

#include "ui/main/entry_list_model.h"

namespace kiv::ui {
namespace {

constexpr int ROW_HEIGHT = 30;

// The text of a cell drawn by the style alone (no background, selection or focus) into a
// transparent pixmap of the cell's size; one pixmap per text, size, colour, font and ratio.
QPixmap text_pixmap(const QStyleOptionViewItem& cell, const QColor& color, QStyle* style,
                    qreal ratio) {
    // The cell's text last and outside any arg(): it may hold "%1" itself.
    const QString key =
        QStringLiteral("kiv-cell:%1x%2:%3:%4:%5:%6:%7:")
            .arg(QString::number(cell.rect.width()), QString::number(cell.rect.height()),
                 QString::number(color.rgba()), cell.font.key(),
                 QString::number(static_cast<int>(cell.displayAlignment)),
                 QString::number(static_cast<int>(cell.textElideMode)), QString::number(ratio)) +
        cell.text;
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap)) return pixmap;

    QStyleOptionViewItem text_only(cell);
    text_only.rect = QRect(QPoint(0, 0), cell.rect.size());
    text_only.state &= ~(QStyle::State_Selected | QStyle::State_MouseOver | QStyle::State_HasFocus);
    text_only.backgroundBrush = Qt::NoBrush;
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        text_only.palette.setColor(group, QPalette::Text, color);
    pixmap = QPixmap(cell.rect.size() * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    {
        QPainter p(&pixmap);
        style->drawControl(QStyle::CE_ItemViewItem, &text_only, &p, cell.widget);
    }
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

}  // namespace

QSize EntryListDelegate::sizeHint(const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(ROW_HEIGHT);
    return size;
}

void EntryListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    if (index.column() != EntryListModel::CAT) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const QWidget* widget = opt.widget;
    QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    const QPalette::ColorGroup group = !(opt.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : (opt.state & QStyle::State_Active) ? QPalette::Active
                                                                            : QPalette::Inactive;
    const QColor color = opt.palette.color(
        group, (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text);
    const QPixmap text =
        opt.text.isEmpty() || opt.rect.isEmpty()
            ? QPixmap()
            : text_pixmap(opt, color, style, painter->device()->devicePixelRatioF());
    opt.text.clear();  // background, selection and focus only
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    if (!text.isNull()) painter->drawPixmap(opt.rect.topLeft(), text);
}

}  // namespace kiv::ui

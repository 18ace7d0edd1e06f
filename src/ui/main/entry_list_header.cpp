#include "ui/main/entry_list_header.h"

#include <QMouseEvent>

namespace kiv::ui {

EntryListHeader::EntryListHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

void EntryListHeader::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // The press it is: its release then clicks the heading (or ends a resize begun on a
        // section's edge) like any other.
        mousePressEvent(event);
        return;
    }
    QHeaderView::mouseDoubleClickEvent(event);
}

}  // namespace kiv::ui

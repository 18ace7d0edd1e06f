#pragma once

// The headings of the entry list. Every left click on a heading is a click, the second one of a
// quick double-click too: Qt delivers that second press only as a double-click, so a plain
// QHeaderView would sort once where the user clicked twice.

#include <QHeaderView>

namespace kiv::ui {

class EntryListHeader : public QHeaderView {
    Q_OBJECT

public:
    explicit EntryListHeader(QWidget* parent = nullptr);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

}  // namespace kiv::ui

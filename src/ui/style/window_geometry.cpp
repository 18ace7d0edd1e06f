#include "ui/style/window_geometry.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QWindow>
#include <algorithm>

namespace kiv::ui {
namespace {

// The free area (without the task bar) of the screen `w` is on.
QRect screen_rect(const QWidget* w) {
    QScreen* screen = w != nullptr ? w->screen() : nullptr;
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

constexpr const char* KEEPER_NAME = "kiv_screen_keeper";

// Brings its window back onto its screen each time the window is shown.
class ScreenKeeper : public QObject {
public:
    explicit ScreenKeeper(QWidget* w) : QObject(w) {
        setObjectName(QString::fromLatin1(KEEPER_NAME));
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched == parent())
            keep_on_screen(static_cast<QWidget*>(watched));
        return false;
    }
};

void watch_shows(QWidget* w) {
    // By name: the keeper has no meta-object of its own to find it by.
    if (w->findChild<QObject*>(QString::fromLatin1(KEEPER_NAME), Qt::FindDirectChildrenOnly) !=
        nullptr)
        return;
    w->installEventFilter(new ScreenKeeper(w));
}

// `size` made no larger than `room`; a fixed size stays fixed, a smallest size is lowered with it.
void shrink_to(QWidget* w, QSize room) {
    const QSize size = w->size();
    if (size.width() <= room.width() && size.height() <= room.height()) return;
    const QSize fitted = size.boundedTo(room);
    if (w->minimumSize() == w->maximumSize()) {
        w->setFixedSize(fitted);
        return;
    }
    w->setMinimumSize(w->minimumSize().boundedTo(fitted));
    w->resize(fitted);
}

void set_size(QWidget* w, QSize size, bool resizable) {
    if (resizable) {
        w->resize(size);
    } else {
        w->setFixedSize(size);
    }
}

}  // namespace

int floor_div(int a, int b) {
    int q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

QSize requested_size(QWidget* w) {
    if (QLayout* layout = w->layout()) {
        layout->invalidate();
        layout->activate();
        return layout->sizeHint().expandedTo(layout->minimumSize());
    }
    return w->sizeHint();
}

QSize fitted_size(QWidget* w, QSize minimum) {
    constexpr int SPARE = 20;
    return (requested_size(w) + QSize(SPARE, SPARE)).expandedTo(minimum);
}

QPoint screen_centred_position(const QRect& screen, QSize size) {
    return {screen.x() + floor_div(screen.width() - size.width(), 2),
            screen.y() + floor_div(screen.height() - size.height(), 2)};
}

QPoint parent_centred_position(const QRect& parent_geometry, QSize size) {
    return {
        std::max(0, parent_geometry.x() + floor_div(parent_geometry.width() - size.width(), 2)),
        std::max(0, parent_geometry.y() + floor_div(parent_geometry.height() - size.height(), 2))};
}

QRect screen_geometry_of(const QWidget* parent) {
    return QRect(parent->mapToGlobal(QPoint(0, 0)), parent->size());
}

void keep_on_screen(QWidget* w) {
    watch_shows(w);
    const QRect area = screen_rect(w);
    // The frame is known once the window has its native window; before that, none is counted.
    const QWindow* handle = w->windowHandle();
    const QMargins frame = handle != nullptr ? handle->frameMargins() : QMargins();
    const QSize frame_size(frame.left() + frame.right(), frame.top() + frame.bottom());
    shrink_to(w, (area.size() - frame_size).expandedTo(QSize(1, 1)));
    const QSize outer_size = w->size() + frame_size;
    // A window's position is its frame's, as move() takes it.
    const QPoint outer = w->pos();
    const int x =
        std::max(area.left(), std::min(outer.x(), area.x() + area.width() - outer_size.width()));
    const int y =
        std::max(area.top(), std::min(outer.y(), area.y() + area.height() - outer_size.height()));
    if (QPoint(x, y) != outer) w->move(x, y);
}

void place_on_screen(QWidget* w, QSize size, bool resizable) {
    set_size(w, size, resizable);
    w->move(screen_centred_position(screen_rect(w), size));
    keep_on_screen(w);
}

void place_on_parent(QWidget* w, QWidget* parent, QSize size, bool resizable) {
    set_size(w, size, resizable);
    if (parent == nullptr) {
        w->move(screen_centred_position(screen_rect(w), size));
    } else {
        w->move(parent_centred_position(screen_geometry_of(parent), size));
    }
    keep_on_screen(w);
}

void resize_keep_top_left(QWidget* w, QSize size, bool resizable) {
    const QPoint top_left = w->pos();
    set_size(w, size, resizable);
    w->move(top_left);
    keep_on_screen(w);
}

}  // namespace kiv::ui

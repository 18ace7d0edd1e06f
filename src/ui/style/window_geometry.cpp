#include "ui/style/window_geometry.h"

#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <algorithm>

namespace kiv::ui {
namespace {

QRect screen_rect(const QWidget* w) {
    QScreen* screen = w != nullptr ? w->screen() : nullptr;
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->geometry() : QRect(0, 0, 1024, 768);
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

void place_on_screen(QWidget* w, QSize size, bool resizable) {
    set_size(w, size, resizable);
    w->move(screen_centred_position(screen_rect(w), size));
}

void place_on_parent(QWidget* w, QWidget* parent, QSize size, bool resizable) {
    set_size(w, size, resizable);
    if (parent == nullptr) {
        w->move(screen_centred_position(screen_rect(w), size));
        return;
    }
    w->move(parent_centred_position(screen_geometry_of(parent), size));
}

void resize_keep_top_left(QWidget* w, QSize size, bool resizable) {
    const QPoint top_left = w->pos();
    set_size(w, size, resizable);
    w->move(top_left);
}

}  // namespace kiv::ui

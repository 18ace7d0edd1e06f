#pragma once

// Sizing and placement of windows and dialogs. "Requested" sizes are the content's size hint once
// all pending layout has been done. Non-resizable windows get a fixed size.

#include <QRect>
#include <QSize>
#include <QWidget>

namespace kiv::ui {

// Floor division as the placement rules use it (rounds toward minus infinity).
int floor_div(int a, int b);

// The size the content of `w` requests after pending layout (rw, rh).
QSize requested_size(QWidget* w);
// The dialogs' size: the requested size with 20 px to spare each way, never below `minimum`.
QSize fitted_size(QWidget* w, QSize minimum);

// Centred on `screen` (the free area of the window's screen): x = (sw - width) div 2, y = (sh -
// height) div 2; a window larger than the area is made to fit it by keep_on_screen.
QPoint screen_centred_position(const QRect& screen, QSize size);
// Centred on `parent_geometry` (its left/top edge on the screen and its size), clamped at 0.
QPoint parent_centred_position(const QRect& parent_geometry, QSize size);

// Sets size and position of `w` together: centred on the screen / on `parent`. All three keep the
// window on its screen (keep_on_screen).
void place_on_screen(QWidget* w, QSize size, bool resizable = false);
void place_on_parent(QWidget* w, QWidget* parent, QSize size, bool resizable = false);
// New size, top-left corner kept.
void resize_keep_top_left(QWidget* w, QSize size, bool resizable = false);

// Keeps the window `w` on the available area of its screen (without the task bar): no larger than
// that area, frame included, and wholly within it. Done now and again each time `w` is shown, when
// its screen and its frame are known. Sizes that fit are left as they are.
void keep_on_screen(QWidget* w);

// The geometry of `parent` on the screen as the placement rules read it.
QRect screen_geometry_of(const QWidget* parent);

}  // namespace kiv::ui

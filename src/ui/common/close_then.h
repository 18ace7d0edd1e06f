#pragma once

// Hand-over from a dialog to what comes after it: the dialog disappears at once and, when control
// is back in the event loop (outside the dialog's own handlers), it is destroyed and `after` runs.
// So a follow-up window or callback never finds the dialog still there.

#include <QWidget>
#include <functional>

namespace kiv::ui {

void close_then(QWidget* dialog, std::function<void()> after);

}  // namespace kiv::ui

#pragma once

// The one way widgets tell assistive technology (screen readers) that something changed. The
// event goes to Qt's accessibility layer; a test can watch what is sent, since the offscreen
// platform has no screen reader to receive it.

#include <QAccessibleEvent>
#include <functional>

namespace kiv::ui {

// Sends `event` to the screen reader (when one is listening) and to the watcher, if any.
void notify_accessibility(QAccessibleEvent& event);

// Tests only: `watcher` sees every event sent from now on; an empty function stops watching.
using AccessibilityWatcher = std::function<void(QAccessibleEvent& event)>;
void set_accessibility_watcher(AccessibilityWatcher watcher);

}  // namespace kiv::ui

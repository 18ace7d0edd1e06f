/*
 * Passes each accessibility event first to the watcher, kept in one function-local static and
 * skipped when empty, then to Qt.
 */
#include "ui/widgets/accessibility_notice.h"

#include <utility>

namespace kiv::ui {
namespace {

AccessibilityWatcher& watcher() {
    static AccessibilityWatcher w;
    return w;
}

}  // namespace

void notify_accessibility(QAccessibleEvent& event) {
    if (watcher()) watcher()(event);
    QAccessible::updateAccessibility(&event);
}

void set_accessibility_watcher(AccessibilityWatcher w) {
    watcher() = std::move(w);
}

}  // namespace kiv::ui

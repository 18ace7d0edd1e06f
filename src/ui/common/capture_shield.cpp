#include "ui/common/capture_shield.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace kiv::ui {
namespace {

// A window of its own with a native window behind it (the desktop is not the program's).
bool is_guarded_window(const QWidget& w) {
    return w.isWindow() && w.windowType() != Qt::Desktop && w.testAttribute(Qt::WA_WState_Created);
}

}  // namespace

CaptureShield::CaptureShield(QApplication& app, std::unique_ptr<CaptureGuard> guard, bool hidden)
    : QObject(&app), guard_(std::move(guard)), hidden_(hidden) {
    app.installEventFilter(this);
    // Windows open before the shield came are covered as well.
    if (hidden_) set_hidden(true);
}

CaptureShield* CaptureShield::of_application() {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) return nullptr;
    return app->findChild<CaptureShield*>(QString(), Qt::FindDirectChildrenOnly);
}

void CaptureShield::set_hidden(bool hidden) {
    hidden_ = hidden;
    // Hidden windows too: one shown later keeps what its native window was told.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (is_guarded_window(*w)) _apply(*w, hidden_);
    }
}

bool CaptureShield::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (hidden_ && (type == QEvent::Show || type == QEvent::WinIdChange) &&
        watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        // Show arrives before the window reaches the screen; a native window replaced while
        // shown starts without the mark.
        if (is_guarded_window(*w) && (type == QEvent::Show || w->isVisible())) _apply(*w, true);
    }
    return QObject::eventFilter(watched, event);
}

void CaptureShield::_apply(QWidget& window, bool hidden) {
    if (guard_->can_hide()) guard_->set_hidden(window, hidden);
}

}  // namespace kiv::ui

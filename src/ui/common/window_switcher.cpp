#include "ui/common/window_switcher.h"

#include <QVariant>

namespace kiv::ui {
namespace {

constexpr const char* SWITCHER_PROPERTY = "kiv_window_switcher";

}  // namespace

WindowSwitcher::WindowSwitcher(QObject* parent) : QObject(parent) {}

WindowSwitcher::~WindowSwitcher() {
    QWidget* last = current_;
    current_ = nullptr;
    if (last != nullptr) {
        last->disconnect(this);
        delete last;
    }
}

bool WindowSwitcher::show_main_window(PasswordStore& store) {
    if (!main_factory_) return false;
    replace([this, &store] { return main_factory_(store); });
    return true;
}

bool WindowSwitcher::show_login_window(PasswordStore& store) {
    if (!login_factory_) return false;
    replace([this, &store] { return login_factory_(store); });
    return true;
}

void WindowSwitcher::_retire(QWidget* old) {
    if (old == nullptr) return;
    old->disconnect(this);
    old->setProperty(SWITCHER_PROPERTY, QVariant());
    // Dialogs over the window are windows of their own: hide them with it.
    for (QWidget* child : old->findChildren<QWidget*>()) {
        if (child->isWindow()) child->hide();
    }
    old->hide();
    old->deleteLater();
}

void WindowSwitcher::replace(const std::function<QWidget*()>& make_next) {
    QWidget* old = current_;
    current_ = nullptr;
    _retire(old);
    QWidget* next = make_next ? make_next() : nullptr;
    if (next == nullptr) return;
    adopt(next);
    next->show();
    next->raise();
    next->activateWindow();
}

void WindowSwitcher::adopt(QWidget* window) {
    current_ = window;
    window->setAttribute(Qt::WA_DeleteOnClose, true);
    window->setProperty(SWITCHER_PROPERTY, QVariant::fromValue(static_cast<QObject*>(this)));
    // A retired window is disconnected first, so this fires only when the user closed it.
    connect(window, &QObject::destroyed, this, &WindowSwitcher::closed);
}

WindowSwitcher* WindowSwitcher::of(const QWidget* w) {
    if (w == nullptr) return nullptr;
    const QWidget* top = w->window();
    // A dialog's window() is the dialog itself: walk up to the top-level that owns it.
    while (top != nullptr) {
        const QVariant v = top->property(SWITCHER_PROPERTY);
        if (v.isValid()) return qobject_cast<WindowSwitcher*>(v.value<QObject*>());
        const QWidget* parent = top->parentWidget();
        top = parent != nullptr ? parent->window() : nullptr;
    }
    return nullptr;
}

}  // namespace kiv::ui

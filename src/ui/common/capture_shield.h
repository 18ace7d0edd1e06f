#pragma once

// Keeps every top-level window of the program out of screen captures while hiding is on: the
// windows, the dialogs over them, message boxes, file dialogs, menus and tool tips. Watching the
// whole application, it hands each window to the platform's guard as the window is shown (before
// it reaches the screen) and again when its native window is replaced; switching hiding on or off
// applies to every open window at once. Where the guard cannot hide, it does nothing.

#include <QObject>
#include <memory>

#include "ui/common/capture_guard.h"

class QApplication;
class QWidget;

namespace kiv::ui {

class CaptureShield : public QObject {
    Q_OBJECT
public:
    // Watches `app` from now on; the shield is the application's child and is found with
    // of_application().
    CaptureShield(QApplication& app, std::unique_ptr<CaptureGuard> guard, bool hidden);

    // The shield watching the running application, or nullptr.
    static CaptureShield* of_application();

    bool can_hide() const { return guard_->can_hide(); }
    bool hidden() const { return hidden_; }
    void set_hidden(bool hidden);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _apply(QWidget& window, bool hidden);

    std::unique_ptr<CaptureGuard> guard_;
    bool hidden_;
};

}  // namespace kiv::ui

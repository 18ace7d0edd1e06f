// Windows: the window's display affinity (SetWindowDisplayAffinity). Only Qt's own Windows
// platform gives the widgets native windows of the system; on another one (the offscreen platform
// of the tests) there is nothing to mark.

#include <QGuiApplication>
#include <QWidget>

#include "ui/common/capture_guard.h"
#include "ui/common/windows/display_affinity.h"

namespace kiv::ui {
namespace {

class DisplayAffinityCaptureGuard : public CaptureGuard {
public:
    bool can_hide() const override {
        return QGuiApplication::platformName() == QLatin1String("windows");
    }
    bool set_hidden(QWidget& window, bool hidden) override {
        if (!can_hide()) return false;
        return set_excluded_from_capture(reinterpret_cast<HWND>(window.winId()), hidden);
    }
};

}  // namespace

std::unique_ptr<CaptureGuard> make_platform_capture_guard() {
    return std::make_unique<DisplayAffinityCaptureGuard>();
}

}  // namespace kiv::ui

// Windows: the window's display affinity (SetWindowDisplayAffinity). Only Qt's own Windows
// platform gives the widgets native windows of the system; on another one (the offscreen platform
// of the tests) there is nothing to mark. The windows the system draws for Qt (its file dialog)
// follow the Qt window that owns them.

#include <QGuiApplication>
#include <QWidget>
#include <optional>

#include "ui/common/capture_guard.h"
#include "ui/common/windows/display_affinity.h"

namespace kiv::ui {
namespace {

bool on_qt_windows_platform() {
    return QGuiApplication::platformName() == QLatin1String("windows");
}

class DisplayAffinityCaptureGuard final : public CaptureGuard {
public:
    DisplayAffinityCaptureGuard() {
        if (on_qt_windows_platform()) follower_.emplace();
    }
    bool can_hide() const override { return on_qt_windows_platform(); }
    bool set_hidden(QWidget& window, bool hidden) override {
        if (!on_qt_windows_platform()) return false;
        return set_excluded_from_capture(reinterpret_cast<HWND>(window.winId()), hidden);
    }

private:
    std::optional<OwnerAffinityFollower> follower_;
};

}  // namespace

std::unique_ptr<CaptureGuard> make_platform_capture_guard() {
    return std::make_unique<DisplayAffinityCaptureGuard>();
}

}  // namespace kiv::ui

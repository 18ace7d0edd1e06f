// Linux: an X11 window cannot keep itself out of captures (any client may read the screen), and
// Wayland's screen sharing asks the user what to share; there is nothing a window can set.

#include "ui/common/capture_guard.h"

namespace kiv::ui {
namespace {

class UnavailableCaptureGuard : public CaptureGuard {
public:
    bool can_hide() const override { return false; }
    bool set_hidden(QWidget&, bool) override { return false; }
};

}  // namespace

std::unique_ptr<CaptureGuard> make_platform_capture_guard() {
    return std::make_unique<UnavailableCaptureGuard>();
}

}  // namespace kiv::ui

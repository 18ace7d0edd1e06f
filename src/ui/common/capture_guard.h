#pragma once

// What the system can do to keep one top-level window out of screen captures and screen sharing
// (screenshots, recordings, the shared screen of a video call). One definition per platform
// (linux/, windows/); tests put a recording double in its place.

#include <memory>

class QWidget;

namespace kiv::ui {

class CaptureGuard {
public:
    virtual ~CaptureGuard() = default;

    // Whether this system can keep a window out of captures at all.
    virtual bool can_hide() const = 0;

    // Keeps `window` (a top-level window with its native window created) out of captures, or,
    // with `hidden` false, lets captures show it again. False when the system refused.
    virtual bool set_hidden(QWidget& window, bool hidden) = 0;
};

// This platform's guard.
std::unique_ptr<CaptureGuard> make_platform_capture_guard();

}  // namespace kiv::ui

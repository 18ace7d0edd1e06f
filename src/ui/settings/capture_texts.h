#pragma once

// What the screen capture setting says where the system cannot keep a window out of captures.
// One definition per platform (linux/, windows/), so that the dialog names no platform itself.

#include <QString>

namespace kiv::ui {

QString capture_unavailable_text();

}  // namespace kiv::ui

#pragma once

// What the PIN settings dialog calls the system's own confirmation behind quick unlock: Windows
// Hello on Windows, the system account's confirmation through polkit on Linux. One definition per
// platform (linux/, windows/), so that the dialog names no platform itself.

#include <QString>

namespace kiv::ui {

struct QuickUnlockTexts {
    QString title;       // the dialog's heading
    QString on_text;     // the explanation while quick unlock is on
    QString off_text;    // the explanation while it is off
    QString not_set_up;  // status line: the system's confirmation cannot be used, nothing written
};

const QuickUnlockTexts& quick_unlock_texts();

}  // namespace kiv::ui

#pragma once

// Whether the program's windows are kept out of screen captures and screen sharing: "隠す（推奨）"
// or "隠さない" (for recording how the program is used). Where the system cannot hide a window,
// the dialog says so and offers nothing to choose.

#include "ui/settings/choice_settings_dialog.h"

namespace kiv::ui {

class CaptureSettingsDialog : public ChoiceSettingsDialog {
    Q_OBJECT
public:
    // Choice values: HIDE and SHOW.
    static constexpr int HIDE = 1;
    static constexpr int SHOW = 0;

    CaptureSettingsDialog(QWidget* parent, bool can_hide, bool hidden,
                          std::function<void(bool hidden)> on_save);

private:
    static ChoiceSettingsConfig config(bool can_hide);
};

}  // namespace kiv::ui

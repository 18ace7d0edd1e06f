#pragma once

// The frame every settings dialog shares: a modal dialog over the window that opened it (not
// resizable, DARK_BG, deleted when closed) filled by one body frame with fixed margins, which
// starts with a left-aligned 13-pt bold title and dim explanatory text. Dialogs that change
// state rebuild the body in place: rebuild() takes the old frame with all its widgets out of the
// dialog and destroys it.

#include <QDialog>
#include <QString>
#include <QVBoxLayout>

#include "ui/style/fonts.h"
#include "ui/widgets/wrap_label.h"

namespace kiv::ui {

// The title font of settings dialogs: 'Yu Gothic UI' 13 bold.
inline constexpr FontSpec SETTINGS_TITLE_FONT{"Yu Gothic UI", 13, true};

// Title, accessible name, DARK_BG, application-modal over its parent, no size grip, deleted when
// closed.
void init_settings_dialog(QDialog* dialog, const QString& title);

// The left-aligned title ("⏱ 自動ロック" ...): SETTINGS_TITLE_FONT, FG.
WrapLabel* make_settings_title(QWidget* parent, const QString& text);
// Explanatory text: FONT_S, FG_DIM, lines left-justified.
WrapLabel* make_settings_text(QWidget* parent, const QString& text);

class SettingsBody {
public:
    // The body fills `dialog` with `margin_x` px left and right and `margin_y` top and bottom.
    SettingsBody(QDialog* dialog, int margin_x, int margin_y);

    // Destroys the current frame (if any) and returns the layout of a new, empty one.
    QVBoxLayout* rebuild();
    QWidget* frame() const { return frame_; }

private:
    QVBoxLayout* root_;
    QWidget* frame_ = nullptr;
    int margin_x_;
    int margin_y_;
};

}  // namespace kiv::ui

#pragma once

// The fonts of the interface. Code names the Windows families ('Yu Gothic UI', 'Consolas');
// install_font_substitutions() maps them to faces that exist on this system where they are
// missing (font_substitutes() of platform_style.h).

#include <QFont>

namespace kiv::ui {

struct FontSpec {
    const char* family;
    int point_size;
    bool bold = false;
    bool underline = false;
};

inline constexpr const char* UI_FAMILY = "Yu Gothic UI";
inline constexpr const char* MONO_FAMILY = "Consolas";

inline constexpr FontSpec FONT_H{UI_FAMILY, 18, true};      // centred headings, main title
inline constexpr FontSpec FONT_B{UI_FAMILY, 11};            // buttons, choice buttons, list rows
inline constexpr FontSpec FONT_S{UI_FAMILY, 10};            // labels, explanations, status lines
inline constexpr FontSpec FONT_MONO{MONO_FAMILY, 10};       // the backup list
inline constexpr FontSpec FONT_ENTRY{UI_FAMILY, 12, true};  // single-line fields

// Registers the substitutions once per process; later calls do nothing.
void install_font_substitutions();

// Makes FONT_S the application's font, so that what the windows do not style themselves (Qt's own
// message boxes and prompts, context menus, tool tips) shows the interface's face instead of the
// system's default dialog face (a serif one under Wine).
void install_application_font();

// The QFont for `spec` (installs the substitutions on first use). Inside QWidget members write
// ui::font(...): the member QWidget::font() hides this name.
QFont font(const FontSpec& spec);

}  // namespace kiv::ui

#pragma once

#include <QWidget>
#include <filesystem>

namespace kiv::ui {

// "icon.ico" in the program's resource folder, looked up once.
const std::filesystem::path& ICON_PATH();

// Makes ICON_PATH the icon of `win` (a PNG of the same name beside it serves when the .ico
// cannot be read). Every failure is ignored: the window keeps the platform's default icon.
void set_app_icon(QWidget* win);

// The same from an explicit file (tests).
void set_app_icon(QWidget* win, const std::filesystem::path& icon_file);

}  // namespace kiv::ui

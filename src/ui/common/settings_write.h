#pragma once

// A change to the settings file made from a window: when it fails, the user is told why in an
// "エラー" box ("設定を保存できませんでした:" and the reason) and the window goes on.

#include <QWidget>
#include <functional>

namespace kiv::ui {

// Runs `write`; false (after the box over `owner`) when it threw.
bool write_settings_or_report(QWidget* owner, const std::function<void()>& write);

}  // namespace kiv::ui

#include "ui/settings/capture_settings_dialog.h"

#include <QPushButton>

#include "ui/settings/capture_texts.h"

namespace kiv::ui {

ChoiceSettingsConfig CaptureSettingsDialog::config(bool can_hide) {
    return ChoiceSettingsConfig{
        QStringLiteral("画面の録画・共有の設定"),
        QStringLiteral("🎥 画面の録画・共有から隠す"),
        can_hide ? QStringLiteral("このアプリのウィンドウを、スクリーンショット・\n"
                                  "画面の録画・画面共有（Web会議など）に\n"
                                  "映らないようにします。使い方の動画を録るときは\n"
                                  "「隠さない」を選んでください。")
                 : capture_unavailable_text(),
        {{QStringLiteral("隠す（推奨）"), HIDE},
         {QStringLiteral("隠さない（録画や画面共有に映します）"), SHOW}}};
}

CaptureSettingsDialog::CaptureSettingsDialog(QWidget* parent, bool can_hide, bool hidden,
                                             std::function<void(bool hidden)> on_save)
    : ChoiceSettingsDialog(parent, config(can_hide), hidden ? HIDE : SHOW,
                           [on_save = std::move(on_save)](int value) {
                               if (on_save) on_save(value == HIDE);
                           }) {
    if (can_hide) return;
    for (const auto& [value, button] : option_btns())
        button->setEnabled(false);
    save_button()->setEnabled(false);
}

}  // namespace kiv::ui

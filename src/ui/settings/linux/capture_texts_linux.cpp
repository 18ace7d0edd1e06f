// Linux: on X11 every client may read the whole screen, so no window can keep itself out.

#include "ui/settings/capture_texts.h"

namespace kiv::ui {

QString capture_unavailable_text() {
    return QStringLiteral(
        "Linux（X11）では、ウィンドウを画面の録画や\n"
        "画面共有から隠すことができません。\n"
        "この設定は Windows 版でのみ働きます。");
}

}  // namespace kiv::ui

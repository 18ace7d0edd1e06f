// Windows: hiding needs Qt's own Windows platform (another one, such as offscreen, draws no
// window of the system).

#include "ui/settings/capture_texts.h"

namespace kiv::ui {

QString capture_unavailable_text() {
    return QStringLiteral(
        "この環境では、ウィンドウを画面の録画や\n"
        "画面共有から隠すことができません。");
}

}  // namespace kiv::ui

// Linux: the Windows families are not installed, so they always map to Noto and DejaVu faces
// (colour emoji from Noto Color Emoji); clipboard managers (Klipper and those that follow it)
// leave text marked with the password manager hint out of their history.

#include <cstring>

#include "ui/style/fonts.h"
#include "ui/style/platform_style.h"

namespace kiv::ui {

QStringList font_substitutes(const char* family) {
    if (std::strcmp(family, MONO_FAMILY) == 0) {
        return {QStringLiteral("Noto Sans Mono"), QStringLiteral("DejaVu Sans Mono"),
                QStringLiteral("Noto Sans Mono CJK JP"), QStringLiteral("Noto Color Emoji")};
    }
    return {QStringLiteral("Noto Sans CJK JP"), QStringLiteral("Noto Color Emoji"),
            QStringLiteral("DejaVu Sans")};
}

std::vector<ClipboardMark> secret_clipboard_marks() {
    return {{QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret")}};
}

// Qt's X11 and Wayland clipboards offer every MIME type of the data as it is.
void prepare_secret_clipboard() {}

}  // namespace kiv::ui

// Windows: 'Yu Gothic UI' and 'Consolas' are Windows' own; the substitutes only serve systems
// that lack them (older or trimmed installations, and Wine, which has neither: there the Noto CJK
// faces take over). Colour emoji come from Windows' own emoji font through Qt's fallbacks.
// A copied secret carries the formats that keep it out of the clipboard history (Win+V), the
// cloud clipboard and clipboard monitors.

#include <cstring>

#include "ui/style/fonts.h"
#include "ui/style/platform_style.h"

namespace kiv::ui {
namespace {

// A Windows clipboard format of this name, as Qt's Windows clipboard maps MIME types.
QString windows_format(const char* name) {
    return QStringLiteral("application/x-qt-windows-mime;value=\"%1\"").arg(QLatin1String(name));
}

// A DWORD of 0, the value these formats take to say "no".
QByteArray dword_zero() {
    return QByteArray(4, '\0');
}

}  // namespace

QStringList font_substitutes(const char* family) {
    if (std::strcmp(family, MONO_FAMILY) == 0) {
        return {QStringLiteral("MS Gothic"), QStringLiteral("DejaVu Sans Mono"),
                QStringLiteral("Noto Sans Mono CJK JP"), QStringLiteral("Segoe UI Emoji")};
    }
    return {QStringLiteral("Meiryo UI"), QStringLiteral("Meiryo"), QStringLiteral("MS UI Gothic"),
            QStringLiteral("Noto Sans CJK JP"), QStringLiteral("Segoe UI Emoji")};
}

std::vector<ClipboardMark> secret_clipboard_marks() {
    return {{windows_format("ExcludeClipboardContentFromMonitorProcessing"), dword_zero()},
            {windows_format("CanIncludeInClipboardHistory"), dword_zero()},
            {windows_format("CanUploadToCloudClipboard"), dword_zero()}};
}

}  // namespace kiv::ui

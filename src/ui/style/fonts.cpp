#include "ui/style/fonts.h"

#include <QApplication>
#include <QStringList>
#include <mutex>

#include "ui/style/platform_style.h"

namespace kiv::ui {

void install_font_substitutions() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (const char* family : {UI_FAMILY, MONO_FAMILY})
            QFont::insertSubstitutions(QString::fromUtf8(family), font_substitutes(family));
    });
}

void install_application_font() {
    QApplication::setFont(font(FONT_S));
}

QFont font(const FontSpec& spec) {
    install_font_substitutions();
    QFont f(QString::fromUtf8(spec.family));
    f.setPointSize(spec.point_size);
    f.setBold(spec.bold);
    f.setUnderline(spec.underline);
    if (QString::fromUtf8(spec.family) == QString::fromUtf8(MONO_FAMILY)) {
        f.setStyleHint(QFont::Monospace);
    }
    return f;
}

}  // namespace kiv::ui

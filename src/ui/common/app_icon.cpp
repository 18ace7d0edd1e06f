/*
 * Finds an image file that Qt can really decode and makes it a window's icon, trying a PNG when
 * the given file yields nothing.
 */
#include "ui/common/app_icon.h"

#include <QIcon>
#include <QImageReader>

#include "app/resource_path.h"
#include "ui/common/qt_text.h"

namespace kiv::ui {
namespace {

QIcon load_icon(const std::filesystem::path& file) {
    std::error_code ec;
    if (file.empty() || !std::filesystem::is_regular_file(file, ec)) return {};
    const QString name = qpath(file);
    QImageReader reader(name);
    if (!reader.canRead()) return {};
    QIcon icon(name);
    if (icon.isNull() || icon.availableSizes().isEmpty()) return {};
    return icon;
}

}  // namespace

// If the lookup throws, the static stays unset and the next call tries again.
const std::filesystem::path& ICON_PATH() {
    static const std::filesystem::path path = kiv::app::resource_path("icon.ico");
    return path;
}

void set_app_icon(QWidget* win, const std::filesystem::path& icon_file) {
    try {
        QIcon icon = load_icon(icon_file);
        if (icon.isNull()) {
            auto png = icon_file;
            // Works on a copy of the path: "icon.ico" becomes "icon.png" in the same folder.
            icon = load_icon(png.replace_extension(".png"));
        }
        if (!icon.isNull()) win->setWindowIcon(icon);
    } catch (...) {
        // A missing or broken icon never stops a window from opening.
    }
}

void set_app_icon(QWidget* win) {
    try {
        // ICON_PATH() is evaluated before the other overload's try block is entered, so its
        // exceptions have to be caught here.
        set_app_icon(win, ICON_PATH());
    } catch (...) {
    }
}

}  // namespace kiv::ui

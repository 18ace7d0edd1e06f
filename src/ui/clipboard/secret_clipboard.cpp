#include "ui/clipboard/secret_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "ui/style/platform_style.h"

namespace kiv::ui {

void put_secret_on_clipboard(const QString& value) {
    prepare_secret_clipboard();
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    auto* data = new QMimeData;
    data->setText(value);
    for (const ClipboardMark& mark : secret_clipboard_marks())
        data->setData(mark.format, mark.data);
    clipboard->setMimeData(data);  // the clipboard takes ownership
}

bool clear_clipboard_if_holds(const QString& expected) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard->mimeData();
    if (data == nullptr || !data->hasText()) return false;
    if (data->text() != expected) return false;
    clipboard->clear();
    return true;
}

}  // namespace kiv::ui

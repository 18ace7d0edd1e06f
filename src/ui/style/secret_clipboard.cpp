#include "ui/style/secret_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace kiv::ui {

void put_secret_on_clipboard(const QString& value) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    auto* data = new QMimeData;
    data->setText(value);
    data->setData(PASSWORD_MANAGER_HINT_FORMAT, QByteArray(PASSWORD_MANAGER_HINT_SECRET));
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

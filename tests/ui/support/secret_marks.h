#pragma once

// What the clipboard holds as text, and whether clipboard content carries every mark that keeps a
// copied secret out of clipboard histories on this platform.

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "ui/style/platform_style.h"

namespace kiv::test {

inline QString clipboard_text() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data != nullptr && data->hasText() ? data->text() : QString();
}

inline bool has_secret_marks(const QMimeData* data) {
    if (data == nullptr) return false;
    const auto marks = ui::secret_clipboard_marks();
    if (marks.empty()) return false;
    for (const auto& mark : marks) {
        if (!data->hasFormat(mark.format) || data->data(mark.format) != mark.data) return false;
    }
    return true;
}

}  // namespace kiv::test

#pragma once

// Whether clipboard content carries every mark that keeps a copied secret out of clipboard
// histories on this platform.

#include <QMimeData>

#include "ui/style/platform_style.h"

namespace kiv::test {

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

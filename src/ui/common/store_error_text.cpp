/*
 * Puts failure_reason's text under a fixed first line, so the result is never null.
 */
#include "ui/common/store_error_text.h"

#include "ui/common/failure_reason.h"

namespace kiv::ui {

QString store_error_text(const std::exception& e) {
    return QStringLiteral("データファイルを保存できませんでした。\n%1").arg(failure_reason(e));
}

}  // namespace kiv::ui

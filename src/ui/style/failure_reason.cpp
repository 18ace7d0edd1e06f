#include "ui/style/failure_reason.h"

#include <system_error>

namespace kiv::ui {

const QString FILE_BUSY_TEXT = QStringLiteral(
    "ほかのプログラム（ウイルス対策ソフト、同期ソフト、検索インデックスなど）が"
    "ファイルを使用中です。しばらく待ってから、もう一度お試しください。");

QString failure_reason(const std::exception& e) {
    QString reason = QString::fromUtf8(e.what()).trimmed();
    if (reason.isEmpty()) reason = QStringLiteral("不明なエラー");
    const auto* system = dynamic_cast<const std::system_error*>(&e);
    if (system && system->code() == std::errc::device_or_resource_busy) {
        return FILE_BUSY_TEXT + QLatin1Char('\n') + reason;
    }
    return reason;
}

}  // namespace kiv::ui

#include "ui/common/settings_write.h"

#include <exception>

#include "ui/common/dialogs.h"
#include "ui/common/failure_reason.h"

namespace kiv::ui {

bool write_settings_or_report(QWidget* owner, const std::function<void()>& write) {
    QString failure;
    try {
        write();
        return true;
    } catch (const std::exception& e) {
        failure = failure_reason(e);
    }
    // Outside the handler: the box runs an event loop of its own.
    dialogs().error(owner, QStringLiteral("エラー"),
                    QStringLiteral("設定を保存できませんでした:\n%1").arg(failure));
    return false;
}

}  // namespace kiv::ui

#include "ui/common/failure_reason.h"

#include <system_error>

#include "vault/merge/other_vault.h"

namespace kiv::ui {

const QString FILE_BUSY_TEXT = QStringLiteral(
    "ほかのプログラム（ウイルス対策ソフト、同期ソフト、検索インデックスなど）が"
    "ファイルを使用中です。しばらく待ってから、もう一度お試しください。");

const QString OTHER_VAULT_TEXT = QStringLiteral(
    "保管庫のファイルが、別のパソコンで新しく作り直された保管庫に置き換えられています。"
    "この変更はまだ保存されていません（この画面には残っています）。");

const QString VAULT_FILE_UNSETTLED_TEXT = QStringLiteral(
    "保管庫のファイルを同期ソフトなどが書き換えている途中のため、読み取れませんでした。"
    "しばらく待ってから、もう一度お試しください。");

const QString BACKUPS_UNAVAILABLE_TEXT = QStringLiteral(
    "バックアップフォルダーに書き込めないため、他のパソコンでの変更を取り込みませんでした"
    "（取り込むと、この画面の内容の一部を元に戻せなくなります）。");

QString failure_reason(const std::exception& e) {
    if (dynamic_cast<const merge::OtherVaultNotMerged*>(&e) != nullptr) return OTHER_VAULT_TEXT;
    if (dynamic_cast<const merge::VaultFileBusy*>(&e) != nullptr) return VAULT_FILE_UNSETTLED_TEXT;
    if (dynamic_cast<const merge::BackupsUnavailable*>(&e) != nullptr) {
        return BACKUPS_UNAVAILABLE_TEXT;
    }
    QString reason = QString::fromUtf8(e.what()).trimmed();
    if (reason.isEmpty()) reason = QStringLiteral("不明なエラー");
    const auto* system = dynamic_cast<const std::system_error*>(&e);
    if (system && system->code() == std::errc::device_or_resource_busy) {
        return FILE_BUSY_TEXT + QLatin1Char('\n') + reason;
    }
    return reason;
}

}  // namespace kiv::ui

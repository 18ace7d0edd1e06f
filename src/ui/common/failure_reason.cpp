/*
 * Turns a caught exception into the text a user reads. The exception's type decides first: the
 * merge failures have fixed sentences, then a std::system_error is looked up by its errno value
 * and gets the path it names. Whatever finds no match falls through to the exception's own what().
 */
#include "ui/common/failure_reason.h"

#include <filesystem>
#include <system_error>

#include "ui/common/qt_text.h"
#include "vault/files/file_error.h"
#include "vault/merge/other_vault.h"

namespace kiv::ui {

const QString FILE_BUSY_TEXT = QStringLiteral(
    "ほかのプログラム（ウイルス対策ソフト、同期ソフト、検索インデックスなど）が"
    "ファイルを使用中です。しばらく待ってから、もう一度お試しください。");

const QString OTHER_VAULT_TEXT = QStringLiteral(
    "保管庫のファイルが、別のパソコンで新しく作り直された保管庫に置き換えられています。"
    "この変更はまだ保存されていません（この画面には残っています）。");

const QString MASTER_CHANGED_TEXT = QStringLiteral(
    "マスターパスワードが別のパソコンで変更されています。新しいマスターパスワードを入力して"
    "取り込むまで、この変更は保存されません（この画面には残っています）。");

const QString VAULT_FILE_UNSETTLED_TEXT = QStringLiteral(
    "保管庫のファイルを同期ソフトなどが書き換えている途中のため、読み取れませんでした。"
    "しばらく待ってから、もう一度お試しください。");

const QString BACKUPS_UNAVAILABLE_TEXT = QStringLiteral(
    "バックアップフォルダーに書き込めないため、他のパソコンでの変更を取り込みませんでした"
    "（取り込むと、この画面の内容の一部を元に戻せなくなります）。");

namespace {

// The reason for an errno value a file fails with often, in words of its own; empty for the rest.
QString common_file_reason(int err) {
    // std::errc enumerators carry the errno values, so the plain cast is enough. An empty result
    // tells failure_reason to use what() instead.
    switch (static_cast<std::errc>(err)) {
        case std::errc::permission_denied:
        case std::errc::operation_not_permitted:
            return QStringLiteral("アクセスする権限がありません");
        case std::errc::no_space_on_device:
            return QStringLiteral("ディスクの空き容量が足りません");
        case std::errc::read_only_file_system:
            return QStringLiteral("読み取り専用の場所です（書き込みが禁止されています）");
        case std::errc::no_such_file_or_directory:
            return QStringLiteral("ファイルまたはフォルダーが見つかりません");
        case std::errc::filename_too_long:
            return QStringLiteral("ファイル名またはパスが長すぎます");
        case std::errc::device_or_resource_busy:
            return FILE_BUSY_TEXT;
        default:
            return {};
    }
}

// The file a failure names, if it names one.
const std::filesystem::path* failed_file(const std::exception& e) {
    // The returned pointer refers into `e` and is valid only as long as the exception lives. Of a
    // filesystem_error only the first path counts: a failed rename is reported with its source,
    // not its target.
    if (const auto* file = dynamic_cast<const files::FileError*>(&e)) return &file->path();
    if (const auto* fs = dynamic_cast<const std::filesystem::filesystem_error*>(&e)) {
        if (!fs->path1().empty()) return &fs->path1();
    }
    return nullptr;
}

// `reason` with the file it is about: in brackets right after a short reason, on a line of its
// own after the sentences of FILE_BUSY_TEXT.
QString with_file(const QString& reason, const std::exception& e) {
    const std::filesystem::path* file = failed_file(e);
    if (file == nullptr) return reason;
    // The text itself is compared, so the line break depends on common_file_reason returning
    // FILE_BUSY_TEXT unchanged. A full disk gives "ディスクの空き容量が足りません（path）" on one line, a busy file
    // its sentences, a line break and then "（path）".
    const QString separator = reason == FILE_BUSY_TEXT ? QStringLiteral("\n") : QString();
    return reason + separator + QStringLiteral("（") + qpath(*file) + QStringLiteral("）");
}

}  // namespace

QString failure_reason(const std::exception& e) {
    // The narrower type is tested first: it counts as an OtherVaultNotMerged as well, and the next
    // test would give it the wrong text.
    if (dynamic_cast<const merge::MasterChangedNotMerged*>(&e) != nullptr) {
        return MASTER_CHANGED_TEXT;
    }
    if (dynamic_cast<const merge::OtherVaultNotMerged*>(&e) != nullptr) return OTHER_VAULT_TEXT;
    if (dynamic_cast<const merge::VaultFileBusy*>(&e) != nullptr) return VAULT_FILE_UNSETTLED_TEXT;
    if (dynamic_cast<const merge::BackupsUnavailable*>(&e) != nullptr) {
        return BACKUPS_UNAVAILABLE_TEXT;
    }
    if (const auto* system = dynamic_cast<const std::system_error*>(&e)) {
        const QString common = common_file_reason(files::errno_of_code(system->code()));
        // A system_error with an uncommon code is not returned here; it goes on to what() below,
        // without a path added.
        if (!common.isEmpty()) return with_file(common, e);
    }
    // Trimming comes before the empty test, so a description of nothing but white space also ends
    // as "不明なエラー".
    QString reason = QString::fromUtf8(e.what()).trimmed();
    if (reason.isEmpty()) reason = QStringLiteral("不明なエラー");
    return reason;
}

}  // namespace kiv::ui

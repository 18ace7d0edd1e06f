#include "ui/main/import_flow.h"

#include <exception>
#include <filesystem>
#include <tuple>

#include "ui/main/duplicate_dialog.h"
#include "ui/main/main_window.h"
#include "ui/main/transfer_folder.h"
#include "ui/style/dialogs.h"
#include "ui/style/failure_reason.h"
#include "ui/style/qt_text.h"
#include "ui/style/store_error_text.h"
#include "vault/export_import.h"
#include "vault/password_store.h"
#include "vault/path_text.h"
#include "vault/wipe.h"

namespace kiv::ui {
namespace {

QString failure_text(const std::exception& e) {
    return QStringLiteral("インポート失敗:\n%1").arg(failure_reason(e));
}

// The imported records hold passwords in the clear: wiped when the flow ends, whichever way.
class WipedJson {
public:
    Json value = Json::array();
    WipedJson() = default;
    ~WipedJson() { vault::wipe(value); }
    WipedJson(const WipedJson&) = delete;
    WipedJson& operator=(const WipedJson&) = delete;
};

class WipedDuplicates {
public:
    std::vector<std::pair<Json, std::size_t>> value;
    WipedDuplicates() = default;
    ~WipedDuplicates() {
        for (auto& [entry, position] : value)
            vault::wipe(entry);
    }
    WipedDuplicates(const WipedDuplicates&) = delete;
    WipedDuplicates& operator=(const WipedDuplicates&) = delete;
};

}  // namespace

ImportFlow::ImportFlow(MainWindow& window) : window_(&window) {}

bool ImportFlow::_usable() const {
    return !window_.isNull() && window_->store.is_unlocked();
}

void ImportFlow::run() {
    if (!_usable()) return;

    // 1. The file.
    FileDialogRequest request;
    request.title = QStringLiteral("インポートするファイル");
    request.initial_dir = transfer_folder();  // where the export proposed to save
    request.types = {FileType{QStringLiteral("JSONファイル"), QStringLiteral("*.json")}};
    const std::optional<QString> answer = dialogs().open_file(window_, request);
    if (!answer || answer->isEmpty() || !_usable()) return;
    // In the system's own form, as messages about the file show it (Qt's dialog answers with
    // "/").
    const std::filesystem::path file = to_path(*answer);

    // 2. Its password, for an encrypted export only.
    std::optional<Secret> password;
    if (is_encrypted_export_file(file)) {
        password = dialogs().ask_masked(
            window_, QStringLiteral("バックアップのパスワード"),
            QStringLiteral("このバックアップファイルのパスワードを入力してください。"));
        if (!password || password->empty() || !_usable()) return;
    }

    // 3. The entries; 4. the password is dropped right after.
    PasswordStore& store = window_->store;
    WipedJson imported;
    try {
        imported.value = store.parse_import_file(files::utf8_of(file), password);
    } catch (const std::exception& e) {
        password.reset();
        dialogs().error(window_, QStringLiteral("エラー"), failure_text(e));
        return;
    }
    password.reset();

    // 5. Duplicates and the policy for all of them.
    std::string policy = "skip";
    {
        WipedDuplicates dups;
        dups.value = store.find_duplicates(imported.value);
        if (!dups.value.empty()) {
            std::optional<std::string> chosen = _ask_duplicate_action(dups.value);
            if (!chosen || !_usable()) return;
            policy = *chosen;
        }
    }

    // 6. The import; the store writes the vault file.
    int added = 0;
    int skipped = 0;
    int overwritten = 0;
    bool saved = true;
    try {
        std::tie(added, skipped, overwritten) = store.apply_import(imported.value, policy);
    } catch (const ImportError& e) {
        // Refused before anything was taken in: the store and the vault file are unchanged.
        dialogs().error(window_, QStringLiteral("エラー"), failure_text(e));
        return;
    } catch (const std::exception& e) {
        // The entries are in memory but the vault file could not be written.
        dialogs().error(window_, QStringLiteral("エラー"), store_error_text(e));
        saved = false;
    }
    if (window_.isNull()) return;

    // 7. New categories may have come with the entries: sidebar and list show what the store
    // holds, also after a failed save.
    window_->_rebuild_sidebar_categories();
    window_->_refresh_list();
    if (!saved) return;

    // 8. The result.
    dialogs().info(window_, QStringLiteral("完了"),
                   QStringLiteral("インポートが完了しました\n"
                                  "（新規 %1 件、スキップ %2 件、上書き %3 件）")
                       .arg(added)
                       .arg(skipped)
                       .arg(overwritten));
}

std::optional<std::string> ImportFlow::_ask_duplicate_action(
    const std::vector<std::pair<Json, std::size_t>>& dups) {
    if (window_.isNull()) return std::nullopt;
    QPointer<DuplicateDialog> dialog = new DuplicateDialog(window_, dups);
    std::optional<std::string> result = dialog->ask();
    delete dialog.data();  // null when the window took it along
    return result;
}

}  // namespace kiv::ui

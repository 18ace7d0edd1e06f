#include "ui/main/data_location_change.h"

#include <QDir>
#include <exception>
#include <optional>
#include <system_error>
#include <utility>

#include "app/config.h"
#include "app/data_file.h"
#include "ui/common/dialogs.h"
#include "ui/common/failure_reason.h"
#include "ui/common/qt_text.h"
#include "ui/main/main_window.h"
#include "vault/store/password_store.h"

namespace kiv::ui {
namespace fs = std::filesystem;
namespace {

// The path made absolute and tidied ("a/./b" and "a/c/../b" as "a/b").
fs::path absolute_of(const fs::path& p) {
    std::error_code ec;
    fs::path abs = fs::absolute(p, ec);
    return (ec ? p : abs).lexically_normal();
}

// True when `chosen` names the vault file itself: the same absolute path, or another name of
// the same file (a linked folder).
bool is_current_file(const fs::path& chosen, const fs::path& current) {
    if (absolute_of(chosen) == absolute_of(current)) return true;
    std::error_code ec;
    return fs::equivalent(chosen, current, ec) && !ec;
}

}  // namespace

DataLocationChange::DataLocationChange(MainWindow& window, files::RenameFunction rename)
    : window_(&window), rename_(std::move(rename)) {}

void DataLocationChange::run() {
    if (window_.isNull() || !window_->store.is_unlocked()) return;
    const fs::path current = app::DATA_FILE;

    // 1. The new place.
    FileDialogRequest request;
    request.title = QStringLiteral("新しい保存先を選択");
    const fs::path folder = current.parent_path();
    request.initial_dir = folder.empty() ? QDir::homePath() : qpath(folder);
    request.initial_file = qpath(current.filename());
    request.default_extension = QStringLiteral(".dat");
    request.types = {FileType{QStringLiteral("パスワードデータ"), QStringLiteral("*.dat")},
                     FileType{QStringLiteral("すべてのファイル"), QStringLiteral("*.*")}};
    // Qt asks nothing: the file in use ends the change silently, any other existing file gets
    // this flow's own question.
    request.confirm_overwrite = false;
    const std::optional<QString> answer = dialogs().save_file(window_, request);
    if (!answer || answer->isEmpty() || window_.isNull() || !window_->store.is_unlocked()) return;
    const fs::path chosen = absolute_of(to_path(*answer));

    // 2. The vault file itself: nothing to move. A path the settings file could not take last
    // time is written now, so choosing the same place again repairs it.
    if (is_current_file(chosen, current)) {
        const std::optional<fs::path> saved = app::load_saved_data_file_path();
        if (!saved || absolute_of(*saved) != absolute_of(current)) {
            try {
                app::save_data_file_path(absolute_of(current));
            } catch (const std::exception&) {
                // Still not writable; the user was told when the file moved.
            }
        }
        return;
    }

    // 3. Another file at that place.
    std::error_code ec;
    if (fs::exists(fs::symlink_status(chosen, ec))) {
        const bool replace = dialogs().ask_yes_no(
            window_, QStringLiteral("上書き確認"),
            QStringLiteral("指定した場所には既にファイルがあります。上書きしますか？"));
        if (!replace || window_.isNull() || !window_->store.is_unlocked()) return;
    }

    // 4. The folder, then the move; 5. a failure leaves everything as it was.
    try {
        const fs::path target_folder = chosen.parent_path();
        fs::create_directories(target_folder.empty() ? fs::path(".") : target_folder);
        files::move_file(current, chosen, rename_);
    } catch (const std::exception& e) {
        if (!window_.isNull()) {
            dialogs().error(
                window_, QStringLiteral("エラー"),
                QStringLiteral("保存先の変更に失敗しました:\n%1").arg(failure_reason(e)));
        }
        return;
    }

    // 6. to 9. When the settings file refuses the new path, the file has moved all the same and
    // this run uses it; the user learns that the next start would look in the old place.
    app::DATA_FILE = chosen;
    const std::optional<QString> settings_failure = _store_in_settings(chosen);
    if (window_.isNull()) return;
    window_->_show_data_path();
    if (settings_failure) {
        dialogs().error(
            window_, QStringLiteral("エラー"),
            QStringLiteral("データファイルは次の場所へ移動しました:\n%1\n\n"
                           "ただし、この保存先を設定ファイルに記録できませんでした:\n%2\n\n"
                           "このままでは次回の起動時に元の場所（%3）が参照され、"
                           "データファイルが見つかりません。\n"
                           "設定ファイルに書き込めるようにしてから、もう一度「保存先を変更」で"
                           "同じ場所を選ぶと記録されます。")
                .arg(qpath(chosen), *settings_failure, qpath(current)));
        return;
    }
    dialogs().info(window_, QStringLiteral("完了"),
                   QStringLiteral("保存先を変更しました:\n%1").arg(qpath(chosen)));
}

std::optional<QString> DataLocationChange::_store_in_settings(const fs::path& path) {
    try {
        app::save_data_file_path(path);
        return std::nullopt;
    } catch (const std::exception& e) {
        return failure_reason(e);
    }
}

}  // namespace kiv::ui

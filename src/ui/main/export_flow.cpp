#include "ui/main/export_flow.h"

#include <exception>
#include <filesystem>
#include <system_error>

#include "app/data_file.h"
#include "ui/common/dialogs.h"
#include "ui/common/failure_reason.h"
#include "ui/common/qt_text.h"
#include "ui/main/export_format_dialog.h"
#include "ui/main/main_window.h"
#include "ui/main/transfer_folder.h"
#include "vault/store/password_store.h"

namespace kiv::ui {
namespace fs = std::filesystem;
namespace {

const QString DONE_TITLE = QStringLiteral("完了");

// True when `chosen` names the vault file (the same path, or another name of the same file):
// an export there would empty the vault file before writing.
bool is_vault_file(const fs::path& chosen) {
    std::error_code ec;
    const fs::path vault = fs::absolute(app::DATA_FILE, ec).lexically_normal();
    if (ec) return false;
    const fs::path target = fs::absolute(chosen, ec).lexically_normal();
    if (ec) return false;
    if (target == vault) return true;
    return fs::equivalent(target, vault, ec) && !ec;
}

}  // namespace

ExportFlow::ExportFlow(MainWindow& window) : window_(&window) {}

bool ExportFlow::_usable() const {
    return !window_.isNull() && window_->store.is_unlocked();
}

void ExportFlow::run() {
    if (!_usable()) return;
    const std::optional<std::string> format = _ask_export_format();
    if (!format || !_usable()) return;
    if (*format == ExportFormatDialog::ENCRYPTED) {
        _export_encrypted();
    } else if (*format == ExportFormatDialog::PLAIN) {
        _export_plain();
    } else if (*format == ExportFormatDialog::CSV) {
        _export_csv();
    }
}

std::optional<std::string> ExportFlow::_ask_export_format() {
    if (window_.isNull()) return std::nullopt;
    QPointer<ExportFormatDialog> chooser = new ExportFormatDialog(window_);
    std::optional<std::string> result = chooser->ask();
    delete chooser.data();  // null when the window took it along
    return result;
}

void ExportFlow::_export_encrypted() {
    if (!_usable()) return;
    std::optional<Secret> password = dialogs().ask_masked(
        window_, QStringLiteral("バックアップの保護"),
        QStringLiteral("このバックアップファイルを守るパスワードを決めてください。\n"
                       "（マスターパスワードと同じでも構いません。\n"
                       "\u3000インポートするときに、ここで決めたパスワードが必要です）"));
    if (!password || password->empty() || !_usable()) return;
    if (!_confirm_password(*password)) return;

    const std::optional<QString> path =
        _ask_target(QStringLiteral("エクスポート先"), QStringLiteral("passwords_backup.json"),
                    Target::encrypted);
    if (!path || !_usable()) return;  // the password is wiped on the way out

    _write_and_report([&] {
        // The password goes as soon as the store has used it, also when the write failed.
        const Secret used = std::move(*password);
        password.reset();
        window_->store.export_json(utf8(*path), used.view());
        return QStringLiteral(
                   "エクスポートしました:\n%1\n\nこのファイルは暗号化されています。\n"
                   "インポート時に先ほどのパスワードが必要です。")
            .arg(*path);
    });
}

bool ExportFlow::_confirm_plain(bool csv) {
    QString text = QStringLiteral(
        "平文（暗号化なし）で保存すると、このファイルを開いた人は\n"
        "すべてのIDとパスワードを読むことができます。\n\n"
        "保存先の管理に十分注意してください。\n"
        "クラウドストレージやメール添付での送信は避けてください。\n\n");
    if (csv) {
        // The cells are written as they are, since browsers read them back so; a spreadsheet
        // that opens the file runs those beginning with = + - @ as formulas.
        text += QStringLiteral(
            "このCSVファイルは、ブラウザのインポートで読み込んでください。\n"
            "表計算ソフトで直接開くと、= + - @ で始まるセルが\n"
            "数式として実行されることがあります。\n"
            "Excel で中身を見るときは「データ → テキストまたは CSV から」で\n"
            "読み込んでください（日本語を正しく表示するために必要です）。\n\n");
    }
    text += QStringLiteral("本当に平文で保存しますか？");
    return dialogs().ask_yes_no(window_, QStringLiteral("確認"), text, QuestionIcon::warning);
}

void ExportFlow::_export_plain() {
    if (!_usable()) return;
    if (!_confirm_plain(/*csv=*/false) || !_usable()) return;

    const std::optional<QString> path =
        _ask_target(QStringLiteral("エクスポート先（平文）"),
                    QStringLiteral("passwords_backup_plain.json"), Target::plain);
    if (!path || !_usable()) return;

    _write_and_report([&] {
        window_->store.export_json_plain(utf8(*path));
        return QStringLiteral(
                   "エクスポートしました（平文）:\n%1\n\n"
                   "このファイルは暗号化されていません。取り扱いにご注意ください。")
            .arg(*path);
    });
}

void ExportFlow::_export_csv() {
    if (!_usable()) return;
    if (!_confirm_plain(/*csv=*/true) || !_usable()) return;

    const std::optional<QString> path =
        _ask_target(QStringLiteral("エクスポート先（CSV）"), QStringLiteral("passwords_export.csv"),
                    Target::csv);
    if (!path || !_usable()) return;

    _write_and_report([&] {
        const std::size_t left_out = window_->store.export_csv(utf8(*path));
        QString text = QStringLiteral(
                           "エクスポートしました（CSV）:\n%1\n\n"
                           "このファイルは暗号化されていません。取り扱いにご注意ください。")
                           .arg(*path);
        if (left_out > 0) {
            text += QStringLiteral(
                        "\n\nカードと銀行口座の %1 件は、CSVに入れる欄がないため"
                        "書き出していません（平文のJSONにはすべて入ります）。")
                        .arg(static_cast<qulonglong>(left_out));
        }
        return text;
    });
}

bool ExportFlow::_confirm_password(const Secret& password) {
    std::optional<Secret> again =
        dialogs().ask_masked(window_, QStringLiteral("バックアップの保護"),
                             QStringLiteral("確認のため、もう一度入力してください"));
    // Cancelled or left empty: as at the first prompt, the export ends without a word.
    if (!again || again->empty() || !_usable()) return false;
    const bool same = *again == password;
    again.reset();  // wiped
    if (!same) {
        dialogs().warning(
            window_, QStringLiteral("入力エラー"),
            QStringLiteral("2回入力したパスワードが一致しませんでした。\n"
                           "エクスポートはしていません。もう一度やり直してください。"));
    }
    return same;
}

std::optional<QString> ExportFlow::_ask_target(const QString& title, const QString& proposed_name,
                                               Target kind) {
    const bool csv = kind == Target::csv;
    FileDialogRequest request;
    request.title = title;
    // A file without encryption stays out of the vault's folder, which is often a synced one.
    request.initial_dir = kind == Target::encrypted ? transfer_folder() : plain_export_folder();
    request.initial_file = proposed_name;
    request.default_extension = csv ? QStringLiteral(".csv") : QStringLiteral(".json");
    request.types = {csv ? FileType{QStringLiteral("CSVファイル"), QStringLiteral("*.csv")}
                         : FileType{QStringLiteral("JSONファイル"), QStringLiteral("*.json")}};
    const std::optional<QString> answer = dialogs().save_file(window_, request);
    if (!answer || answer->isEmpty() || window_.isNull()) return std::nullopt;
    // Written to and shown in the system's own form (Qt's dialog answers with "/").
    const fs::path target = to_path(*answer);
    if (is_vault_file(target)) {
        dialogs().error(window_, QStringLiteral("エラー"),
                        QStringLiteral("データファイルそのものにはエクスポートできません。\n"
                                       "別のファイルを選んでください。\n\n%1")
                            .arg(qpath(target)));
        return std::nullopt;
    }
    return qpath(target);
}

void ExportFlow::_write_and_report(const std::function<QString()>& write) {
    QString done_text;
    try {
        done_text = write();
    } catch (const std::exception& e) {
        if (!window_.isNull()) {
            dialogs().error(
                window_, QStringLiteral("エラー"),
                QStringLiteral("エクスポートに失敗しました:\n%1").arg(failure_reason(e)));
        }
        return;
    }
    if (!window_.isNull()) dialogs().info(window_, DONE_TITLE, done_text);
}

}  // namespace kiv::ui

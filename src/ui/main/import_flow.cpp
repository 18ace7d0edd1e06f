#include "ui/main/import_flow.h"

#include <QStringList>
#include <exception>
#include <filesystem>
#include <memory>
#include <system_error>

#include "app/config.h"
#include "base/clock.h"
#include "ui/common/dialogs.h"
#include "ui/common/failure_reason.h"
#include "ui/common/qt_text.h"
#include "ui/common/settings_write.h"
#include "ui/common/store_error_text.h"
#include "ui/main/duplicate_dialog.h"
#include "ui/main/foreign_import_dialog.h"
#include "ui/main/main_window.h"
#include "ui/main/transfer_folder.h"
#include "vault/files/path_text.h"
#include "vault/import_formats/category_assignment.h"
#include "vault/import_formats/header_row.h"
#include "vault/model/wipe.h"
#include "vault/store/password_store.h"
#include "vault/transfer/export_import.h"

namespace kiv::ui {
namespace {

QString failure_text(const std::exception& e) {
    return QStringLiteral("インポート失敗:\n%1").arg(failure_reason(e));
}

QString done_text(const ImportCounts& counts) {
    const auto& [added, skipped, overwritten] = counts;
    return QStringLiteral("インポートが完了しました\n（新規 %1 件、スキップ %2 件、上書き %3 件）")
        .arg(added)
        .arg(skipped)
        .arg(overwritten);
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
    request.types = {
        FileType{QStringLiteral("インポートできるファイル"), QStringLiteral("*.json *.csv")},
        FileType{QStringLiteral("JSONファイル"), QStringLiteral("*.json")},
        FileType{QStringLiteral("CSVファイル"), QStringLiteral("*.csv")}};
    const std::optional<QString> answer = dialogs().open_file(window_, request);
    if (!answer || answer->isEmpty() || !_usable()) return;
    // In the system's own form, as messages about the file show it (Qt's dialog answers with
    // "/").
    const std::filesystem::path file = to_path(*answer);

    // A file of another program goes through the preview; the program's own exports do not.
    const bool encrypted = is_encrypted_export_file(file);
    if (!encrypted) {
        vault::WipedString bytes;
        std::optional<import_formats::ForeignFile> foreign;
        try {
            bytes = import_formats::read_foreign_bytes(file);
            foreign =
                import_formats::read_foreign_text(std::string_view(bytes.data(), bytes.size()));
        } catch (const std::exception& e) {
            dialogs().error(window_, QStringLiteral("エラー"), failure_text(e));
            return;
        }
        if (foreign) {
            _import_foreign(file, std::move(*foreign), std::move(bytes));
            return;
        }
    }

    // 2. Its password, for an encrypted export only.
    std::optional<Secret> password;
    if (encrypted) {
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

    // 5. to 7.
    const auto counts = _take_in(imported.value, nullptr);
    if (!counts) return;

    // 8. The result.
    dialogs().info(window_, QStringLiteral("完了"), done_text(*counts));
}

std::optional<bool> ImportFlow::_ask_header_row(const import_formats::ForeignFile& foreign) {
    namespace imp = import_formats;
    QStringList cells;
    for (const std::string& cell : imp::first_row_shown(foreign, SHOWN_FIRST_ROW_CELLS))
        cells << qs(cell);
    if (foreign.header.size() > SHOWN_FIRST_ROW_CELLS) cells << QStringLiteral("…");
    const QString text =
        QStringLiteral(
            "1行目は見出しですか？\n\n1行目: %1\n\n"
            "「はい」: 1行目を列の名前として読み込みます。\n"
            "「いいえ」: 1行目もログインとして取り込みます（列はプレビューで選べます）。")
            .arg(cells.join(QStringLiteral(" ／ ")));
    switch (dialogs().ask_yes_no_cancel(window_, QStringLiteral("インポート"), text)) {
        case YesNoCancel::yes:
            return true;
        case YesNoCancel::no:
            return false;
        case YesNoCancel::cancel:
            break;
    }
    return std::nullopt;
}

void ImportFlow::_import_foreign(const std::filesystem::path& file,
                                 import_formats::ForeignFile foreign, vault::WipedString bytes) {
    namespace imp = import_formats;
    if (foreign.first_row_may_be_data) {
        const std::optional<bool> header_row = _ask_header_row(foreign);
        if (!header_row || !_usable()) return;
        if (!*header_row) imp::read_first_row_as_data(foreign);
    }
    imp::ColumnAssignment columns;
    if (foreign.source == imp::Source::generic_csv) {
        columns =
            foreign.has_header_row
                ? app::load_csv_columns(foreign.header).value_or(imp::guess_columns(foreign.header))
                : imp::guess_columns_from_rows(foreign);
    }
    // The bytes stay while the preview may read them again in another encoding.
    if (!imp::can_choose_encoding(foreign.encoding) ||
        foreign.source == imp::Source::bitwarden_json)
        vault::wipe(bytes);

    std::unique_ptr<imp::CategoryPlan> plan;
    imp::Source source = foreign.source;
    bool remember_columns = false;
    std::vector<std::string> header;
    {
        QPointer<ForeignImportDialog> preview =
            new ForeignImportDialog(window_, std::move(foreign), window_->store.categories(),
                                    columns, Clock::now(), std::move(bytes));
        if (preview->ask() && !preview.isNull()) {
            plan = preview->take_plan();
            columns = preview->columns();
            // As read last: the encoding chosen may have changed the names.
            const imp::ForeignFile& read = preview->file();
            source = read.source;
            remember_columns = source == imp::Source::generic_csv && read.has_header_row;
            if (remember_columns) header = read.header;
        }
        delete preview.data();  // null when the window took it along
    }
    if (plan == nullptr || !_usable()) return;

    // Where the columns went, for the next file with this header (a file read without one has
    // nothing to know it by).
    if (remember_columns) {
        write_settings_or_report(window_, [&] { app::save_csv_columns(header, columns); });
        if (!_usable()) return;
    }

    const auto counts = _take_in(plan->records, &plan->new_categories, plan->carried);
    plan.reset();  // wiped
    if (!counts || window_.isNull()) return;
    _offer_deletion(file, source, *counts);
}

std::optional<ImportCounts> ImportFlow::_take_in(
    const Json& imported, const Json* new_categories,
    const std::vector<export_import::CarriedMembers>& carried) {
    PasswordStore& store = window_->store;

    // 5. Duplicates and the policy for all of them.
    DuplicateChoice policy = DuplicateChoice::skip;
    {
        WipedDuplicates dups;
        dups.value = store.find_duplicates(imported);
        if (!dups.value.empty()) {
            std::optional<std::string> chosen = _ask_duplicate_action(dups.value);
            if (!chosen || !_usable()) return std::nullopt;
            policy = duplicate_choice_from_text(*chosen);
        }
    }

    // 6. The import; the store writes the vault file.
    ImportCounts counts;
    try {
        counts = new_categories == nullptr
                     ? store.apply_import(imported, policy)
                     : store.apply_import(imported, policy, *new_categories, carried);
    } catch (const ImportError& e) {
        // Refused before anything was taken in: the store and the vault file are unchanged.
        dialogs().error(window_, QStringLiteral("エラー"), failure_text(e));
        return std::nullopt;
    } catch (const std::exception& e) {
        // The vault file could not be written: the store has taken the import back, so the
        // window still shows the file's contents, and the import can be made again.
        dialogs().error(window_, QStringLiteral("エラー"), store_error_text(e));
        return std::nullopt;
    }
    if (window_.isNull()) return std::nullopt;

    // 7. New categories may have come with the entries: sidebar and list show what the store
    // holds.
    window_->_rebuild_sidebar_categories();
    window_->_refresh_list();
    return counts;
}

void ImportFlow::_offer_deletion(const std::filesystem::path& file, import_formats::Source source,
                                 const ImportCounts& counts) {
    const bool csv = source != import_formats::Source::bitwarden_json;
    const QString text =
        done_text(counts) + QStringLiteral(
                                "\n\n読み込んだファイルには、すべてのパスワードが暗号化されずに"
                                "残っています:\n%1\n\n"
                                "不要になったら削除してください。"
                                "SSDでは削除しても内容が完全に消えるとは限りません。")
                                .arg(qpath(file));
    const bool remove =
        dialogs().info_with_check(window_, QStringLiteral("完了"), text,
                                  csv ? QStringLiteral("元のCSVファイルを削除する")
                                      : QStringLiteral("元のJSONファイルを削除する"),
                                  /*checked=*/true);
    if (!remove || window_.isNull()) return;
    std::error_code ec;
    std::filesystem::remove(file, ec);
    if (ec) {
        dialogs().error(window_, QStringLiteral("エラー"),
                        QStringLiteral("ファイルを削除できませんでした:\n%1\n\n%2")
                            .arg(qpath(file), failure_reason(std::system_error(ec))));
    }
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

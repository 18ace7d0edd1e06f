#pragma once

// What happens after "インポート" in the main window: the open dialog, the file's password when
// it is an encrypted export, parsing ("インポート失敗" with the reason), the duplicate question
// when imported entries match existing ones, the store's import, the sidebar and list rebuilt,
// and the result with its three counts. A file of another program (a browser's or a password
// manager's CSV, Bitwarden's JSON) is shown in a preview first and, once taken in, offered for
// deletion; a CSV whose first row looks like a login asks first whether that row is its header.
// Every cancel ends the flow silently; the vault file is written only by the import
// itself.

#include <QPointer>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vault/import_formats/foreign_import.h"
#include "vault/model/json_text.h"
#include "vault/model/wipe.h"
#include "vault/transfer/export_import.h"

namespace kiv::ui {

class MainWindow;

class ImportFlow {
public:
    explicit ImportFlow(MainWindow& window);

    // MainWindow::_import.
    void run();

private:
    // The duplicate dialog modal over the window: "skip", "overwrite", "both" or nothing.
    std::optional<std::string> _ask_duplicate_action(
        const std::vector<std::pair<Json, std::size_t>>& dups);

    // True while the window is there and its store unlocked (an auto-lock may have struck while
    // a dialog was open).
    bool _usable() const;
    // Cells of the first row the question about it shows.
    static constexpr std::size_t SHOWN_FIRST_ROW_CELLS = 6;
    // "1行目は見出しですか？" with the first row's cells, passwords masked: true for yes, false
    // for no, nothing when cancelled.
    std::optional<bool> _ask_header_row(const import_formats::ForeignFile& foreign);
    // The question about the first row when it looks like a login, the preview of a file of
    // another program (with its bytes, when they may be read in another encoding), then the
    // import of what it shows.
    void _import_foreign(const std::filesystem::path& file, import_formats::ForeignFile foreign,
                         vault::WipedString bytes);
    // The duplicate question, the store's import (with the categories to create first, and the
    // members each entry's file carries, when given), the sidebar and the list rebuilt: the three
    // counts once the vault file is written, nothing after a cancel or a failure (reported here).
    std::optional<ImportCounts> _take_in(
        const Json& imported, const Json* new_categories,
        const std::vector<export_import::CarriedMembers>& carried = {});
    // After a foreign file was taken in: the result and the offer to delete the file.
    void _offer_deletion(const std::filesystem::path& file, import_formats::Source source,
                         const ImportCounts& counts);

    QPointer<MainWindow> window_;
};

}  // namespace kiv::ui

#pragma once

// What happens after "エクスポート" in the main window: the format chooser, then the encrypted
// export (its own password, typed twice), the plain one or the CSV (both after a warning), the
// save dialog, the store's export, and "完了" once the file is written completely or "エラー" with
// the reason. Every cancel ends the flow silently without writing anything.

#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <string>

#include "vault/crypto/secret.h"

namespace kiv::test {
struct ExportFlowPeer;
}

namespace kiv::ui {

class MainWindow;

class ExportFlow {
    friend struct test::ExportFlowPeer;

public:
    explicit ExportFlow(MainWindow& window);

    // MainWindow::_export: the chooser, then one of the three flows.
    void run();

private:
    // The chooser modal over the window: "encrypted", "plain", "csv" or nothing.
    std::optional<std::string> _ask_export_format();
    void _export_encrypted();
    void _export_plain();
    // Logins only, for browsers and other password managers; says how many cards and bank
    // accounts were left out.
    void _export_csv();

    // True while the window is there and its store unlocked (an auto-lock may have struck while
    // a dialog was open).
    bool _usable() const;
    // Asks for the export password a second time; false (after saying so, when the two differ)
    // unless the same password was typed again. The second one is wiped before it returns.
    bool _confirm_password(const Secret& password);
    // The warning before a file without encryption: true to go on. The CSV's also says to read
    // the file into a browser rather than open it in a spreadsheet.
    bool _confirm_plain(bool csv);
    // What the export writes: which file the save dialog asks for, and where it starts.
    enum class Target { encrypted, plain, csv };
    // Asks for the target file: a CSV file for Target::csv, else JSON, starting in the vault's
    // folder for the encrypted file and apart from it for the others (transfer_folder.h); nothing
    // when cancelled or refused (the vault file itself).
    std::optional<QString> _ask_target(const QString& title, const QString& proposed_name,
                                       Target kind);
    // Runs `write`; "完了" with the text it answers when it returned, "エラー" with the reason
    // otherwise.
    void _write_and_report(const std::function<QString()>& write);

    QPointer<MainWindow> window_;
};

}  // namespace kiv::ui

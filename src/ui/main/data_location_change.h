#pragma once

// "保存先を変更" of the main window: moves the vault file to a place the user picks and makes it
// the vault file's location for this run (DATA_FILE) and later starts (the settings file). The
// store stays unlocked; the file's content moves unchanged. Backups stay where they are: the next
// save starts a backup folder beside the new file.

#include <QPointer>
#include <QString>
#include <filesystem>
#include <optional>

#include "vault/files/file_move.h"

namespace kiv::ui {

class MainWindow;

class DataLocationChange {
public:
    // `rename`: how the file is renamed (tests make it fail as between two file systems).
    explicit DataLocationChange(MainWindow& window,
                                files::RenameFunction rename = files::system_rename);

    // MainWindow::_change_data_location.
    void run();

private:
    // Writes `path` as `data_file`: nothing, or the reason the settings file refused it.
    static std::optional<QString> _store_in_settings(const std::filesystem::path& path);

    QPointer<MainWindow> window_;
    files::RenameFunction rename_;
};

}  // namespace kiv::ui

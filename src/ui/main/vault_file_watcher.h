#pragma once

// Watches the vault file (app::DATA_FILE as it is when started) and its folder for changes made by
// other programs: a sync client bringing another PC's version, or leaving a conflict copy beside
// it. Changes are gathered until none came for timer_durations().vault_change_settle_ms (a sync
// client writes in several steps), then reported once.

#include <QObject>
#include <filesystem>

class QFileSystemWatcher;
class QTimer;

namespace kiv::ui {

class VaultFileWatcher : public QObject {
    Q_OBJECT

public:
    explicit VaultFileWatcher(QObject* parent = nullptr);
    ~VaultFileWatcher() override;

    // Watches app::DATA_FILE and its folder from now on (again from the start when running).
    void start();
    // Watches nothing; changes gathered so far are dropped.
    void stop();
    bool running() const { return running_; }

signals:
    // The vault file may hold something else now (it or its folder changed).
    void vault_file_changed();
    // Files came, went or were renamed in the vault file's folder.
    void folder_changed();

private:
    // Watches the file again when it is there: a replace by a rename ends the watch on it.
    void _arm();
    void _settle();

    QFileSystemWatcher* watcher_;
    QTimer* settle_;
    std::filesystem::path file_;
    bool running_ = false;
    bool folder_pending_ = false;
};

}  // namespace kiv::ui

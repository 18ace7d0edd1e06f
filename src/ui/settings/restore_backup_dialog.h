#pragma once

// Puts one of the automatic backup generations back in place of the vault file and ends by asking
// the user to restart. Opened from the settings menu (where the unlocked store writes the backup
// as a new version: set_restorer) and from the login window's damaged-file mode (files only).

#include <QDialog>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class QListWidget;
class QPushButton;

namespace kiv::test {
struct RestoreBackupDialogPeer;
}

namespace kiv::ui {

class StatusLine;

class RestoreBackupDialog : public QDialog {
    Q_OBJECT
    friend struct test::RestoreBackupDialogPeer;

public:
    using Generations = std::vector<std::pair<std::string, std::filesystem::path>>;

    // Opens the dialog over `parent` (the current top-level window) and returns at once. When
    // the backup folder cannot be listed (a file in its place, no permission), shows the reason
    // in an "エラー" box over `parent` instead and returns nullptr.
    static RestoreBackupDialog* open(QWidget* parent, std::function<void()> on_restored = {});

    // Builds and shows the dialog over `parent` and returns at once. Throws what listing the
    // backup folder throws; open() is the caller that reports it.
    explicit RestoreBackupDialog(QWidget* parent, std::function<void()> on_restored = {});

    // The generations as they were when the dialog opened, newest first.
    const Generations& backups() const { return backups_; }
    QListWidget* lb() const { return lb_; }
    QPushButton* restore_btn() const { return restore_btn_; }
    QPushButton* close_btn() const { return close_btn_; }
    StatusLine* msg() const { return msg_; }

    // What puts the chosen backup back; backups::restore_from_backup unless set.
    void set_restorer(std::function<void(const std::filesystem::path&)> restorer) {
        restorer_ = std::move(restorer);
    }

private:
    void _restore();

    RestoreBackupDialog(QWidget* parent, Generations backups, std::function<void()> on_restored);
    void _build();

    std::function<void()> on_restored_;
    std::function<void(const std::filesystem::path&)> restorer_;
    Generations backups_;
    bool leaving_ = false;
    QListWidget* lb_ = nullptr;
    QPushButton* restore_btn_ = nullptr;
    QPushButton* close_btn_ = nullptr;
    StatusLine* msg_ = nullptr;
};

}  // namespace kiv::ui

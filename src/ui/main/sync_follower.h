#pragma once

// Keeps the main window up to date with a vault file that another program changes (a vault kept
// in a synced folder): while the window is unlocked it watches the file and its folder, takes in
// what another PC wrote (store.merge_file_changes) and offers the sync clients' conflict copies
// beside the file (store.merge_conflict_copy). It answers the store's question about a copy set up
// under another data key (OtherVaultPrompt) while it runs, and listens to the store's merges (its
// own take-ins, and those of any save that met another PC's change): what the user must know of
// one (entries both PCs changed, a master password or recovery code changed elsewhere) goes to
// the window's notices, which stay until closed.
//
// Nothing is taken in while a modal window is open (an open entry dialog holds an index into the
// list, and its own save merges anyway): the work waits and is tried again once none is open.

#include <QDateTime>
#include <QObject>
#include <QString>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "app/config.h"
#include "vault/merge/conflict_copies.h"

class QTimer;

namespace kiv {
class PasswordStore;
}

namespace kiv::ui {

class MainWindow;
class OtherVaultPrompt;
class VaultFileWatcher;

class SyncFollower : public QObject {
    Q_OBJECT

public:
    explicit SyncFollower(MainWindow& window);
    ~SyncFollower() override;
    SyncFollower(const SyncFollower&) = delete;
    SyncFollower& operator=(const SyncFollower&) = delete;

    // Installs the store's resolver and merge listener, watches, and looks for conflict copies
    // (soon, from the event loop).
    void start();
    // Watches no more and takes the resolver and the listener off the store (before a lock, on
    // close).
    void stop();
    bool running() const { return running_; }
    // Work waits for a modal window to close.
    bool waiting() const;

    VaultFileWatcher& watcher() const { return *watcher_; }

private:
    void _run_pending();
    void _take_in_file_changes();
    void _offer_conflict_copies();
    void _offer_conflict_copy(const app::DeclinedConflictCopy& as_now);
    // After a merge: the window shows the store's contents again.
    void _show_merged(const QString& message);

    MainWindow& window_;
    PasswordStore& store_;
    std::unique_ptr<OtherVaultPrompt> prompt_;
    VaultFileWatcher* watcher_;
    QTimer* retry_;
    bool running_ = false;
    // The resolver and the listener on the store are this follower's.
    bool installed_ = false;
    bool busy_ = false;
    bool file_pending_ = false;
    bool copies_pending_ = false;
    // The vault file as it was when the user cancelled taking it in: not asked again until it
    // changes.
    struct FileStamp {
        qint64 size = -1;
        QDateTime modified;
        bool operator==(const FileStamp&) const = default;
    };
    std::optional<FileStamp> cancelled_at_;
    // Conflict copies asked about while this window is open (path, digest of the bytes then).
    std::set<std::pair<std::filesystem::path, std::string>> asked_;
    // Copies already read are not read again while they stay as they were.
    merge::ConflictCopyFinder finder_;
};

}  // namespace kiv::ui

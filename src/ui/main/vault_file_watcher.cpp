#include "ui/main/vault_file_watcher.h"

#include <QFileSystemWatcher>
#include <QStringList>
#include <QTimer>

#include "app/data_file.h"
#include "ui/common/qt_text.h"
#include "ui/common/timer_durations.h"

namespace kiv::ui {

VaultFileWatcher::VaultFileWatcher(QObject* parent)
    : QObject(parent), watcher_(new QFileSystemWatcher(this)), settle_(new QTimer(this)) {
    settle_->setSingleShot(true);
    connect(settle_, &QTimer::timeout, this, &VaultFileWatcher::_settle);
    connect(watcher_, &QFileSystemWatcher::fileChanged, this, [this] {
        if (!running_) return;
        settle_->start(timer_durations().vault_change_settle_ms);
    });
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this, [this] {
        if (!running_) return;
        folder_pending_ = true;
        settle_->start(timer_durations().vault_change_settle_ms);
    });
}

VaultFileWatcher::~VaultFileWatcher() = default;

void VaultFileWatcher::start() {
    stop();
    file_ = app::DATA_FILE;
    running_ = true;
    const QString folder = qpath(file_.parent_path());
    if (!folder.isEmpty()) watcher_->addPath(folder);
    _arm();
}

void VaultFileWatcher::stop() {
    running_ = false;
    folder_pending_ = false;
    settle_->stop();
    QStringList watched = watcher_->files() + watcher_->directories();
    if (!watched.isEmpty()) watcher_->removePaths(watched);
}

void VaultFileWatcher::_arm() {
    // Removed and added again: a watch that outlived a replace may still follow the old file.
    const QString file = qpath(file_);
    if (watcher_->files().contains(file)) watcher_->removePath(file);
    watcher_->addPath(file);  // fails while the file is away; the folder's watch brings it back
}

void VaultFileWatcher::_settle() {
    if (!running_) return;
    _arm();
    const bool folder = folder_pending_;
    folder_pending_ = false;
    emit vault_file_changed();
    if (folder && running_) emit folder_changed();
}

}  // namespace kiv::ui

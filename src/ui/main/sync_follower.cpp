#include "ui/main/sync_follower.h"

#include <QApplication>
#include <QFileInfo>
#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <exception>
#include <vector>

#include "app/config.h"
#include "app/data_file.h"
#include "ui/common/dialogs.h"
#include "ui/common/failure_reason.h"
#include "ui/common/qt_text.h"
#include "ui/common/settings_write.h"
#include "ui/common/timer_durations.h"
#include "ui/main/main_window.h"
#include "ui/main/other_vault_prompt.h"
#include "ui/main/vault_file_watcher.h"
#include "ui/widgets/notice_bar.h"
#include "vault/merge/conflict_copies.h"
#include "vault/store/password_store.h"

namespace kiv::ui {

namespace {

// What the user must know of a merge beyond the footer's few seconds.
QStringList merge_notices(const merge::MergeOutcome& outcome) {
    QStringList out;
    if (outcome.counts.conflicts > 0) {
        out.push_back(
            QStringLiteral("%1件の項目が両方のパソコンで変更されていました。両方を残しました")
                .arg(QString::number(outcome.counts.conflicts)));
    }
    if (outcome.master_changed_elsewhere) {
        out.push_back(
            QStringLiteral("マスターパスワードが別のパソコンで変更されました。"
                           "次回からは新しいパスワードでログインしてください"));
    }
    if (outcome.recovery_changed_elsewhere) {
        out.push_back(QStringLiteral(
            "回復コードが別のパソコンで変更されました。以前の回復コードは使えません"));
    }
    return out;
}

}  // namespace

SyncFollower::SyncFollower(MainWindow& window)
    : QObject(&window),
      window_(window),
      store_(window.store),
      prompt_(std::make_unique<OtherVaultPrompt>(&window)),
      watcher_(new VaultFileWatcher(this)),
      retry_(new QTimer(this)) {
    retry_->setSingleShot(true);
    connect(retry_, &QTimer::timeout, this, &SyncFollower::_run_pending);
    connect(watcher_, &VaultFileWatcher::vault_file_changed, this, [this] {
        file_pending_ = true;
        _run_pending();
    });
    connect(watcher_, &VaultFileWatcher::folder_changed, this, [this] {
        copies_pending_ = true;
        _run_pending();
    });
}

SyncFollower::~SyncFollower() {
    stop();
}

void SyncFollower::start() {
    if (running_) return;
    running_ = true;
    OtherVaultPrompt* prompt = prompt_.get();
    store_.set_other_vault_resolver(
        [prompt](const merge::OtherVaultQuestion& q) { return prompt->ask(q); });
    // Every merge that took something in: this follower's own, and a save's (an open entry
    // dialog's among them, while the follower waits).
    NoticeBar* notices = window_.notice_bar();
    store_.set_merge_listener([notices](const merge::MergeOutcome& outcome) {
        for (const QString& text : merge_notices(outcome))
            notices->add(text);
    });
    installed_ = true;
    watcher_->start();
    copies_pending_ = true;
    QTimer::singleShot(0, this, &SyncFollower::_run_pending);
}

void SyncFollower::stop() {
    running_ = false;
    file_pending_ = false;
    copies_pending_ = false;
    retry_->stop();
    watcher_->stop();
    // Only what this follower installed: a locked window goes after the next one has opened on
    // the same store and installed its own.
    if (installed_) {
        store_.set_other_vault_resolver(nullptr);
        store_.set_merge_listener(nullptr);
        installed_ = false;
    }
}

bool SyncFollower::waiting() const {
    return running_ && (file_pending_ || copies_pending_);
}

void SyncFollower::_run_pending() {
    // A box of this flow is open (its own event loop runs): the loop below picks the work up.
    if (busy_) return;
    while (running_ && store_.is_unlocked() && (file_pending_ || copies_pending_)) {
        if (QApplication::activeModalWidget() != nullptr) {
            retry_->start(timer_durations().vault_merge_retry_ms);
            return;
        }
        busy_ = true;
        if (file_pending_) {
            file_pending_ = false;
            _take_in_file_changes();
        } else {
            copies_pending_ = false;
            _offer_conflict_copies();
        }
        busy_ = false;
    }
}

void SyncFollower::_show_merged(const QString& message) {
    window_._after_categories_edited();
    if (!message.isEmpty()) window_._show_status(message);
}

void SyncFollower::_take_in_file_changes() {
    const QFileInfo info(qpath(app::DATA_FILE));
    const FileStamp stamp{info.exists() ? info.size() : -1, info.lastModified()};
    if (cancelled_at_ && *cancelled_at_ == stamp) return;
    cancelled_at_.reset();
    merge::MergeOutcome outcome;
    try {
        outcome = store_.merge_file_changes();
    } catch (const std::exception& e) {
        // The store has taken the merge back and takes the file in again at the next look; the
        // rows show what it holds before the box.
        _show_merged(QString());
        dialogs().error(&window_, QStringLiteral("エラー"),
                        QStringLiteral("他のパソコンでの変更を保存できませんでした:\n%1")
                            .arg(failure_reason(e)));
        return;
    }
    if (outcome.use_other) {
        // The login window opens the file on disk with its own password.
        window_._auto_lock();
        return;
    }
    if (outcome.cancelled) {
        cancelled_at_ = stamp;
        return;
    }
    if (outcome.merged) _show_merged(QStringLiteral("他のパソコンでの変更を読み込みました"));
}

void SyncFollower::_offer_conflict_copies() {
    const std::vector<app::DeclinedConflictCopy> declined = app::load_declined_conflict_copies();
    for (const auto& copy : finder_.find(app::DATA_FILE)) {
        if (!running_ || !store_.is_unlocked()) return;
        const app::DeclinedConflictCopy as_now{copy.path, copy.sha256};
        if (asked_.count({as_now.path, as_now.sha256}) != 0) continue;
        if (std::find(declined.begin(), declined.end(), as_now) != declined.end()) continue;
        _offer_conflict_copy(as_now);
    }
}

void SyncFollower::_offer_conflict_copy(const app::DeclinedConflictCopy& as_now) {
    const std::filesystem::path& copy = as_now.path;
    asked_.insert({as_now.path, as_now.sha256});
    const bool yes = dialogs().ask_yes_no(
        &window_, QStringLiteral("同期の競合"),
        QStringLiteral("同期の競合で作られたファイルがあります。取り込みますか？\n%1")
            .arg(qs(merge::display_name(copy))));
    if (!running_ || !store_.is_unlocked()) return;
    if (!yes) {
        write_settings_or_report(&window_, [&] { app::add_declined_conflict_copy(as_now); });
        return;
    }
    merge::MergeOutcome outcome;
    try {
        outcome = store_.merge_conflict_copy(copy);
    } catch (const std::exception& e) {
        _show_merged(QString());
        dialogs().error(
            &window_, QStringLiteral("エラー"),
            QStringLiteral("競合ファイルを取り込めませんでした:\n%1").arg(failure_reason(e)));
        return;
    }
    if (outcome.cancelled) {
        // "このパソコンの内容を残す": left where it is, and not offered again.
        if (outcome.kept_mine) {
            write_settings_or_report(&window_, [&] { app::add_declined_conflict_copy(as_now); });
        }
        return;
    }
    _show_merged(outcome.merged ? QStringLiteral("競合ファイルの内容を読み込みました")
                                : QStringLiteral("競合ファイルに新しい内容はありませんでした"));
}

}  // namespace kiv::ui

#include "ui/settings/restore_backup_dialog.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

#include "ui/common/close_then.h"
#include "ui/common/dialogs.h"
#include "ui/common/failure_reason.h"
#include "ui/common/qt_text.h"
#include "ui/style/char_width.h"
#include "ui/style/window_geometry.h"
#include "ui/widgets/decorations.h"
#include "ui/widgets/flat_button.h"
#include "ui/widgets/settings_frame.h"
#include "ui/widgets/status_line.h"
#include "vault/store/backups.h"

namespace kiv::ui {

RestoreBackupDialog* RestoreBackupDialog::open(QWidget* parent, std::function<void()> on_restored) {
    Generations generations;
    try {
        generations = backups::list_backups();
    } catch (const std::exception& e) {
        dialogs().error(parent, QStringLiteral("エラー"),
                        QStringLiteral("バックアップの一覧を読み込めませんでした:\n%1")
                            .arg(QString::fromUtf8(e.what())));
        return nullptr;
    }
    return new RestoreBackupDialog(parent, std::move(generations), std::move(on_restored));
}

RestoreBackupDialog::RestoreBackupDialog(QWidget* parent, std::function<void()> on_restored)
    : RestoreBackupDialog(parent, backups::list_backups(), std::move(on_restored)) {}

RestoreBackupDialog::RestoreBackupDialog(QWidget* parent, Generations backups,
                                         std::function<void()> on_restored)
    : QDialog(parent), on_restored_(std::move(on_restored)), backups_(std::move(backups)) {
    init_settings_dialog(this, QStringLiteral("バックアップから復元"));
    _build();
    place_on_screen(this, fitted_size(this, QSize(440, 360)));
    show();
    raise();
    activateWindow();
}

void RestoreBackupDialog::_build() {
    auto* body = new QVBoxLayout(this);
    body->setContentsMargins(24, 20, 24, 20);
    body->setSpacing(0);
    body->addWidget(
        make_settings_title(this, QStringLiteral("🗄 バックアップから復元")));
    body->addSpacing(8);
    body->addWidget(make_settings_text(
        this, QStringLiteral("保存するたびに自動で作られる、直前の状態の一覧です。\n"
                             "選んで「この状態に戻す」を押すと、今の内容と入れ替わります。\n"
                             "（念のため、今の内容も復元前に自動でバックアップされます）")));
    body->addSpacing(12);

    lb_ = new QListWidget(this);
    lb_->setAccessibleName(QStringLiteral("バックアップの一覧"));
    lb_->setFont(ui::font(FONT_MONO));
    lb_->setSelectionMode(QAbstractItemView::SingleSelection);
    lb_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    lb_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lb_->setStyleSheet(QStringLiteral("QListWidget { background: %1; color: %2; border: 1px solid "
                                      "%3; outline: none; }"
                                      "QListWidget::item:selected { background: %4; color: %2; }")
                           .arg(QString::fromLatin1(ENTRY_BG), QString::fromLatin1(FG),
                                QString::fromLatin1(BORDER), QString::fromLatin1(SEL_BG)));
    lb_->setUniformItemSizes(true);
    lb_->setMinimumWidth(chars_width(lb_->font(), 32) + 24);
    for (const auto& [label, path] : backups_) {
        lb_->addItem(QStringLiteral("  ") + qs(label));
    }
    if (backups_.empty()) {
        lb_->addItem(QStringLiteral("  （まだバックアップがありません）"));
        lb_->setEnabled(false);
    }
    // Exactly eight rows show; more generations scroll.
    lb_->ensurePolished();
    lb_->setFixedHeight(8 * lb_->sizeHintForRow(0) + 2 * lb_->frameWidth());
    // No row is current until the user picks one: otherwise the view makes the first row current
    // when it gets the focus and draws it as if it were picked.
    lb_->setCurrentIndex(QModelIndex());
    body->addWidget(lb_);

    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 14, 0, 14);
    row->setSpacing(0);
    restore_btn_ = make_btn(
        this, QStringLiteral("この状態に戻す"), [this] { _restore(); }, ButtonStyle{.width = 14});
    restore_btn_->setEnabled(!backups_.empty());
    row->addWidget(restore_btn_);
    row->addSpacing(8);
    close_btn_ = make_btn(
        this, QStringLiteral("閉じる"), [this] { close(); },
        ButtonStyle{.bg = ACCENT2, .width = 10});
    row->addWidget(close_btn_);
    row->addStretch(1);
    body->addLayout(row);

    msg_ = new StatusLine(this, 360, Qt::AlignLeft);
    body->addWidget(msg_);
}

void RestoreBackupDialog::_restore() {
    if (leaving_ || backups_.empty()) return;
    const int row = lb_->currentRow();
    if (row < 0 || row >= static_cast<int>(backups_.size()) || lb_->selectedItems().isEmpty()) {
        msg_->set_message(QStringLiteral("復元する項目を選んでください"));
        return;
    }
    const auto [label, path] = backups_[static_cast<std::size_t>(row)];
    QPointer<RestoreBackupDialog> self(this);
    if (!dialogs().ask_yes_no(this, QStringLiteral("確認"),
                              QStringLiteral("%1 の状態に戻しますか？\n\n"
                                             "今の内容は自動的にバックアップしてから復元します。")
                                  .arg(qs(label)))) {
        return;
    }
    if (!self) return;
    try {
        if (restorer_) {
            restorer_(path);
        } else {
            backups::restore_from_backup(path);
        }
    } catch (const std::exception& e) {
        if (!self) return;
        dialogs().error(this, QStringLiteral("エラー"),
                        QStringLiteral("復元に失敗しました:\n%1").arg(failure_reason(e)));
        return;
    }
    leaving_ = true;
    QWidget* top = parentWidget() != nullptr ? parentWidget()->window() : nullptr;
    close_then(this, [top = QPointer<QWidget>(top), cb = on_restored_] {
        dialogs().info(top.data(), QStringLiteral("完了"),
                       QStringLiteral("復元しました。アプリを再起動してください。"));
        if (cb) cb();
    });
}

}  // namespace kiv::ui

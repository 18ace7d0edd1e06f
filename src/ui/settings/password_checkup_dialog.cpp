#include "ui/settings/password_checkup_dialog.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "ui/entry/entry_dialog.h"
#include "ui/main/main_window.h"
#include "ui/style/flat_button.h"
#include "ui/style/fonts.h"
#include "ui/style/qt_text.h"
#include "ui/style/settings_frame.h"
#include "ui/style/window_geometry.h"
#include "vault/clock.h"
#include "vault/password_store.h"

namespace kiv::ui {

namespace {

constexpr int ENTRY_ROLE = Qt::UserRole;  // the entry's index; absent on group rows

QString weakness_text(CheckupReport::Weakness why) {
    switch (why) {
        case CheckupReport::Weakness::Common:
            return QStringLiteral("よく使われるパスワード");
        case CheckupReport::Weakness::LowStrength:
            return QStringLiteral("推定の強さが足りない");
    }
    return {};
}

QString expiry_text(CheckupReport::Expiry state) {
    switch (state) {
        case CheckupReport::Expiry::Expired:
            return QStringLiteral("期限切れ");
        case CheckupReport::Expiry::Soon:
            return QStringLiteral("まもなく期限切れ");
        case CheckupReport::Expiry::Unreadable:
            return QStringLiteral("有効期限を読み取れません");
    }
    return {};
}

QTreeWidgetItem* group_row(QTreeWidget* tree, const QString& title, std::size_t count) {
    auto* item = new QTreeWidgetItem(
        tree, {QStringLiteral("%1（%2件）").arg(title, QString::number(count))});
    item->setFirstColumnSpanned(true);
    QFont f = ui::font(FONT_B);
    f.setBold(true);
    item->setFont(0, f);
    return item;
}

}  // namespace

PasswordCheckupDialog::PasswordCheckupDialog(MainWindow* win) : QDialog(win), win_(win) {
    init_settings_dialog(this, QStringLiteral("パスワードの点検"));
    _build();
    _run();
    place_on_screen(this, fitted_size(this, QSize(680, 520)));
    show();
    raise();
    activateWindow();
}

void PasswordCheckupDialog::_build() {
    auto* body = new QVBoxLayout(this);
    body->setContentsMargins(24, 20, 24, 20);
    body->setSpacing(0);
    body->addWidget(make_settings_title(this, QStringLiteral("🩺 パスワードの点検")));
    body->addSpacing(8);
    body->addWidget(make_settings_text(
        this, QStringLiteral("パスワードはこのパソコンの中だけで調べ、表示も送信もしません。\n"
                             "行をダブルクリックすると、その項目を編集できます。")));
    body->addSpacing(12);
    tree_ = new QTreeWidget(this);
    tree_->setAccessibleName(QStringLiteral("点検の結果"));
    tree_->setColumnCount(3);
    tree_->setHeaderLabels(
        {QStringLiteral("サービス名・URL"), QStringLiteral("ユーザー名"), QStringLiteral("内容")});
    tree_->setFont(ui::font(FONT_S));
    tree_->setRootIsDecorated(true);
    tree_->setUniformRowHeights(true);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree_->header()->setStretchLastSection(true);
    tree_->setColumnWidth(0, 240);
    tree_->setColumnWidth(1, 180);
    body->addWidget(tree_, 1);
    connect(tree_, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { _open_entry(item); });
    body->addSpacing(14);
    close_btn_ = make_btn(this, QStringLiteral("閉じる"), [this] { close(); });
    body->addWidget(close_btn_, 0, Qt::AlignLeft);
}

QTreeWidgetItem* PasswordCheckupDialog::_entry_row(QTreeWidgetItem* parent, std::size_t idx,
                                                   const QString& what) {
    const Entry& e = win_->store.entries()[idx];
    auto* item =
        new QTreeWidgetItem(parent, {qs(e.text_ref("site")), qs(e.text_ref("user")), what});
    item->setData(0, ENTRY_ROLE, QVariant::fromValue<qulonglong>(idx));
    return item;
}

void PasswordCheckupDialog::_run() {
    tree_->clear();
    if (win_.isNull()) return;
    report_ = checkup::run(win_->store.entries(), Clock::now_local(ENTRY_UPDATED_PATTERN));

    std::size_t reused_entries = 0;
    for (const auto& group : report_.reused)
        reused_entries += group.size();
    QTreeWidgetItem* reused = group_row(tree_, QStringLiteral("使い回し"), reused_entries);
    for (const auto& group : report_.reused) {
        auto* shared = new QTreeWidgetItem(
            reused, {QStringLiteral("同じパスワード（%1件）").arg(QString::number(group.size()))});
        shared->setFirstColumnSpanned(true);
        for (std::size_t idx : group)
            _entry_row(shared, idx, QString());
    }
    QTreeWidgetItem* weak = group_row(tree_, QStringLiteral("弱い"), report_.weak.size());
    for (const auto& w : report_.weak)
        _entry_row(weak, w.entry, weakness_text(w.why));
    QTreeWidgetItem* old = group_row(tree_, QStringLiteral("古い"), report_.old.size());
    for (std::size_t idx : report_.old) {
        _entry_row(
            old, idx,
            QStringLiteral("最終更新 %1").arg(qs(win_->store.entries()[idx].text_ref("updated"))));
    }
    QTreeWidgetItem* cards =
        group_row(tree_, QStringLiteral("カードの有効期限"), report_.cards.size());
    for (const auto& c : report_.cards)
        _entry_row(cards, c.entry, expiry_text(c.state));
    tree_->expandAll();
    // No row is current until the user picks one: otherwise the view makes the first row current
    // when it gets the focus and draws it as if it were picked.
    tree_->setCurrentIndex(QModelIndex());
}

void PasswordCheckupDialog::_open_entry(QTreeWidgetItem* item) {
    if (item == nullptr || win_.isNull()) return;
    const QVariant idx = item->data(0, ENTRY_ROLE);
    if (!idx.isValid()) return;
    const auto index = static_cast<std::size_t>(idx.toULongLong());
    if (index >= win_->store.entries().size()) return;
    QPointer<PasswordCheckupDialog> self(this);
    QPointer<MainWindow> win = win_;
    new EntryDialog(win_.data(), win_->store, QStringLiteral("edit"), index, "web", [self, win] {
        if (!win.isNull()) win->_refresh_list();
        if (!self.isNull()) self->_run();
    });
}

}  // namespace kiv::ui

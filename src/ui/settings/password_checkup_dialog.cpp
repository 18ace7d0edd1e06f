#include "ui/settings/password_checkup_dialog.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

#include "base/clock.h"
#include "ui/entry/entry_dialog.h"
#include "ui/main/main_window.h"
#include "ui/settings/checkup_list_model.h"
#include "ui/style/fonts.h"
#include "ui/style/window_geometry.h"
#include "ui/widgets/flat_button.h"
#include "ui/widgets/settings_frame.h"
#include "vault/store/password_store.h"

namespace kiv::ui {

// A picked row by what it shows: its group, and for an entry row the entry and its position
// among the group's entries; else the row and its parent's row.
struct PasswordCheckupDialog::Place {
    CheckupListModel::Group group;
    std::optional<std::size_t> entry;
    int position = 0;
    int row = 0;
    int parent_row = -1;
};

PasswordCheckupDialog::PasswordCheckupDialog(MainWindow* win) : QDialog(win), win_(win) {
    init_settings_dialog(this, QStringLiteral("パスワードの点検"));
    _build();
    _run();
    place_on_screen(this, fitted_size(this, QSize(680, 520)));
    show();
    raise();
    activateWindow();
}

const CheckupReport& PasswordCheckupDialog::report() const {
    return model_->report();
}

void PasswordCheckupDialog::_build() {
    auto* body = new QVBoxLayout(this);
    body->setContentsMargins(24, 20, 24, 20);
    body->setSpacing(0);
    body->addWidget(make_settings_title(this, QStringLiteral("🩺 パスワードの点検")));
    body->addSpacing(8);
    body->addWidget(make_settings_text(
        this,
        QStringLiteral("パスワードはこのパソコンの中だけで調べ、表示も送信もしません。\n"
                       "行をダブルクリックするか Enter キーを押すと、その項目を編集できます。")));
    body->addSpacing(12);
    model_ = new CheckupListModel(win_->store, this);
    tree_ = new QTreeView(this);
    tree_->setAccessibleName(QStringLiteral("点検の結果"));
    tree_->setModel(model_);
    tree_->setFont(ui::font(FONT_S));
    tree_->setRootIsDecorated(true);
    tree_->setUniformRowHeights(true);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree_->setSelectionMode(QAbstractItemView::SingleSelection);
    tree_->header()->setStretchLastSection(true);
    tree_->setColumnWidth(CheckupListModel::SITE, 240);
    tree_->setColumnWidth(CheckupListModel::USER, 180);
    body->addWidget(tree_, 1);
    nothing_found_ = make_settings_text(this, QStringLiteral("問題は見つかりませんでした"));
    nothing_found_->hide();
    body->addWidget(nothing_found_, 1, Qt::AlignTop);
    // A double click, Return and Enter, or whatever the platform activates a row with.
    connect(tree_, &QAbstractItemView::activated, this,
            [this](const QModelIndex& row) { _open_entry(row); });
    body->addSpacing(14);
    close_btn_ = make_btn(this, QStringLiteral("閉じる"), [this] { close(); });
    body->addWidget(close_btn_, 0, Qt::AlignLeft);
}

void PasswordCheckupDialog::_run() {
    if (win_.isNull()) return;
    std::optional<Place> before;
    if (const QModelIndex picked = tree_->currentIndex(); picked.isValid()) {
        const QModelIndex row = picked.siblingAtColumn(0);
        before = Place{CheckupListModel::group_of(row), model_->entry_at(row),
                       model_->position_of(row).value_or(0), row.row(),
                       row.parent().isValid() ? row.parent().row() : -1};
    }
    const int scroll = tree_->verticalScrollBar()->value();

    model_->set_report(
        checkup::run(win_->store.entries(), Clock::now_local(ENTRY_UPDATED_PATTERN)));
    // Spans first, while only the groups are laid out; expanding lays out every row once.
    for (const QModelIndex& heading : model_->heading_rows())
        tree_->setFirstColumnSpanned(heading.row(), heading.parent(), true);
    tree_->expandAll();
    const bool nothing = model_->nothing_found();
    tree_->setVisible(!nothing);
    nothing_found_->setVisible(nothing);
    if (!before) {
        // No row is current until the user picks one: otherwise the view makes the first row
        // current when it gets the focus and draws it as if it were picked.
        tree_->setCurrentIndex(QModelIndex());
        return;
    }
    const QModelIndex row = _row_for(*before);
    tree_->selectionModel()->setCurrentIndex(
        row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    tree_->verticalScrollBar()->setValue(scroll);
    tree_->scrollTo(row);  // only when the list moved it out of sight
}

QModelIndex PasswordCheckupDialog::_row_for(const Place& before) const {
    const QModelIndex group = model_->index(before.group, 0);
    if (before.entry) {
        // The same entry in the same group, else the entry now where it was, else the last.
        if (const auto at = model_->position_of(before.group, *before.entry)) {
            return model_->entry_row(before.group, *at);
        }
        const int count = model_->entry_count(before.group);
        if (count > 0) return model_->entry_row(before.group, std::min(before.position, count - 1));
        return group;
    }
    // A group row, or a row right under one (a shared password, the note).
    if (before.parent_row < 0) return group;
    const QModelIndex same = model_->index(before.row, 0, group);
    return same.isValid() ? same : group;
}

void PasswordCheckupDialog::_open_entry(const QModelIndex& row) {
    if (win_.isNull()) return;
    const auto index = model_->entry_at(row);
    if (!index || *index >= win_->store.entries().size()) return;
    QPointer<PasswordCheckupDialog> self(this);
    QPointer<MainWindow> win = win_;
    new EntryDialog(
        win_.data(), win_->store, QStringLiteral("edit"), *index, "web",
        [self, win] {
            if (!win.isNull()) win->_refresh_list();
            if (!self.isNull()) self->_run();
        },
        &win_->copier());
}

}  // namespace kiv::ui

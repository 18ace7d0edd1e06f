#include "ui/settings/manage_categories_dialog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

#include "ui/common/dialogs.h"
#include "ui/common/qt_text.h"
#include "ui/common/store_error_text.h"
#include "ui/settings/move_target_dialog.h"
#include "ui/style/window_geometry.h"
#include "ui/widgets/decorations.h"
#include "ui/widgets/flat_button.h"
#include "vault/model/entries.h"
#include "vault/store/password_store.h"

namespace kiv::ui {
namespace {

std::string member(const Json& record, std::string_view key) {
    return entry_text(record, key);
}

}  // namespace

ManageCategoriesDialog::ManageCategoriesDialog(QWidget* parent, PasswordStore& store_ref,
                                               std::function<void()> on_done)
    : QDialog(parent), store(store_ref), on_done_(std::move(on_done)) {
    const QString title = QStringLiteral("カテゴリの管理");
    setWindowTitle(title);
    setAccessibleName(title);
    setWindowModality(Qt::ApplicationModal);
    setAttribute(Qt::WA_DeleteOnClose);
    setSizeGripEnabled(true);
    set_background(this, DARK_BG);
    setMinimumSize(460, 420);
    _build();
    _center_on(parent);
    show();
    raise();
    activateWindow();
}

QString ManageCategoriesDialog::row_text(const Json& category) {
    return qs(member(category, "icon")) + QStringLiteral("  ") + qs(member(category, "label"));
}

void ManageCategoriesDialog::_build() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(make_accent_strip(this, 3, ACCENT));
    root->addSpacing(16);
    root->addWidget(make_heading(this, QStringLiteral("カテゴリの編集")), 0, Qt::AlignHCenter);
    root->addSpacing(6);
    const QString hint = QStringLiteral("一覧から選び、↑↓で並べ替え・名称変更・削除ができます。");
    auto* hint_label = make_label(this, hint, FONT_S, FG_DIM, Qt::AlignHCenter);
    hint_label->setAccessibleName(hint);
    root->addWidget(hint_label, 0, Qt::AlignHCenter);
    root->addSpacing(10);

    auto* body = new QVBoxLayout();
    body->setContentsMargins(20, 0, 20, 0);
    body->setSpacing(0);

    list_ = new QListWidget(this);
    list_->setAccessibleName(QStringLiteral("カテゴリの一覧"));
    list_->setFont(ui::font(FONT_B));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    list_->setStyleSheet(
        QStringLiteral("QListWidget { background: %1; color: %2; border: 1px solid "
                       "%3; outline: none; }"
                       "QListWidget::item:selected { background: %4; color: %2; }")
            .arg(QString::fromLatin1(ENTRY_BG), QString::fromLatin1(FG),
                 QString::fromLatin1(BORDER), QString::fromLatin1(SEL_BG)));
    list_->setMinimumHeight((list_->fontMetrics().height() + 4) * 10);
    body->addWidget(list_, 1);

    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 14, 0, 14);
    row->setSpacing(0);
    auto add = [&](const QString& text, std::function<void()> command, ButtonStyle style, int pad) {
        row->addSpacing(pad);
        row->addWidget(make_btn(this, text, std::move(command), style));
        row->addSpacing(pad);
    };
    add(
        QStringLiteral("↑上へ"), [this] { _move_up(); }, ButtonStyle{.bg = ACCENT2, .width = 8}, 2);
    add(
        QStringLiteral("↓下へ"), [this] { _move_down(); }, ButtonStyle{.bg = ACCENT2, .width = 8},
        2);
    row->addSpacing(8);
    add(
        QStringLiteral("新規作成"), [this] { _add(); }, ButtonStyle{.width = 9}, 4);
    add(
        QStringLiteral("名称変更"), [this] { _rename(); }, ButtonStyle{.bg = ACCENT2, .width = 10},
        4);
    add(
        QStringLiteral("削除"), [this] { _delete(); }, ButtonStyle{.bg = DANGER, .width = 8}, 4);
    row->addStretch(1);
    add(
        QStringLiteral("閉じる"), [this] { close(); }, ButtonStyle{.bg = ACCENT2, .width = 8}, 4);
    body->addLayout(row);
    root->addLayout(body, 1);

    _reload_list();
}

void ManageCategoriesDialog::_center_on(QWidget* parent) {
    place_on_parent(this, parent, fitted_size(this, QSize(560, 480)), /*resizable=*/true);
}

QPushButton* ManageCategoriesDialog::button(const QString& text) const {
    for (QPushButton* b : findChildren<QPushButton*>()) {
        if (b->text() == text) return b;
    }
    return nullptr;
}

void ManageCategoriesDialog::_reload_list() {
    list_->clear();
    keys_order_.clear();
    for (const Json& c : store.categories()) {
        keys_order_.push_back(member(c, "key"));
        list_->addItem(row_text(c));
    }
    list_->clearSelection();
    list_->setCurrentRow(-1);
}

std::optional<std::string> ManageCategoriesDialog::_selected_key() {
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    const int row = selected.isEmpty() ? -1 : list_->row(selected.front());
    if (row < 0 || row >= static_cast<int>(keys_order_.size())) {
        dialogs().info(this, QStringLiteral("選択なし"),
                       QStringLiteral("カテゴリを一覧から選んでください。"));
        return std::nullopt;
    }
    return keys_order_[static_cast<std::size_t>(row)];
}

void ManageCategoriesDialog::_emit_done() {
    if (on_done_) on_done_();
}

void ManageCategoriesDialog::_write_failed(const std::exception& e) {
    // The store has taken the change back: the list, its selection and the main window stay as
    // they are, and so does the vault file.
    dialogs().error(this, QStringLiteral("エラー"), store_error_text(e));
}

bool ManageCategoriesDialog::_ask_label_and_save(
    const QString& title, QString typed, const std::function<bool(const std::string&)>& save) {
    QPointer<ManageCategoriesDialog> self(this);
    for (;;) {
        const auto text =
            dialogs().ask_text(this, title, QStringLiteral("新しいカテゴリ名:"), typed);
        if (!self || !text || text->trimmed().isEmpty()) return false;
        try {
            return save(utf8(text->trimmed()));
        } catch (const std::exception& e) {
            _write_failed(e);
        }
        if (!self) return false;
        // Asked again with the name as typed: "OK" tries once more, "キャンセル" gives up.
        typed = *text;
    }
}

void ManageCategoriesDialog::_move_up() {
    _move(-1);
}

void ManageCategoriesDialog::_move_down() {
    _move(+1);
}

void ManageCategoriesDialog::_move(int delta) {
    const auto key = _selected_key();
    if (!key) return;
    try {
        if (!store.move_category(*key, delta)) return;
    } catch (const std::exception& e) {
        _write_failed(e);
        return;
    }
    _reload_list();
    const auto it = std::find(keys_order_.begin(), keys_order_.end(), *key);
    if (it != keys_order_.end()) {
        list_->setCurrentRow(static_cast<int>(it - keys_order_.begin()));
    }
    _emit_done();
}

void ManageCategoriesDialog::_add() {
    const bool added =
        _ask_label_and_save(QStringLiteral("カテゴリを追加"), QString(),
                            [this](const std::string& label) { return store.add_category(label); });
    if (!added) return;
    _reload_list();
    _emit_done();
}

void ManageCategoriesDialog::_rename() {
    const auto key = _selected_key();
    if (!key) return;
    QString current;
    for (const Json& c : store.categories()) {
        if (member(c, "key") == *key) current = qs(member(c, "label"));
    }
    const bool renamed = _ask_label_and_save(
        QStringLiteral("名称の変更"), current,
        [this, &key](const std::string& label) { return store.rename_category(*key, label); });
    if (!renamed) return;
    _reload_list();
    _emit_done();
}

void ManageCategoriesDialog::_delete() {
    const auto key = _selected_key();
    if (!key) return;
    const Json& categories = store.categories();
    if (categories.size() <= 1) {
        dialogs().warning(this, QStringLiteral("削除できません"),
                          QStringLiteral("最低 1 つのカテゴリが必要です。"));
        return;
    }
    std::vector<Json> others;
    QString label;
    for (const Json& c : categories) {
        if (member(c, "key") == *key) {
            label = qs(member(c, "label"));
        } else {
            others.push_back(c);
        }
    }
    std::size_t n = 0;
    for (const Entry& e : store.entries()) {
        // Only a stored `category`: entries without one are shown under the fallback category
        // and stay as they are.
        if (e.text_view("category") == *key) ++n;
    }

    QPointer<ManageCategoriesDialog> self(this);
    std::string target;
    if (n > 0) {
        const auto chosen = _ask_move_target(others);
        if (!self || !chosen) return;
        target = *chosen;
    } else {
        target = member(others.front(), "key");
    }

    const QString question =
        // One arg() call: a label may itself hold "%1" or "%2".
        n > 0 ? QStringLiteral("「%1」を削除し、%2 件のエントリを移動します。よろしいですか？")
                    .arg(label, QString::number(n))
              : QStringLiteral("「%1」を削除します。よろしいですか？").arg(label);
    if (!dialogs().ask_yes_no(this, QStringLiteral("削除の確認"), question) || !self) return;
    try {
        if (!store.delete_category(*key, target)) return;
    } catch (const std::exception& e) {
        _write_failed(e);
        return;
    }
    _reload_list();
    _emit_done();
}

std::optional<std::string> ManageCategoriesDialog::_ask_move_target(
    const std::vector<Json>& others) {
    QStringList texts;
    for (const Json& c : others)
        texts << row_text(c);
    QPointer<MoveTargetDialog> window = new MoveTargetDialog(this, texts);
    const auto chosen = window->ask();
    delete window.data();
    if (!chosen) return std::nullopt;
    // Two categories may show the same text: the first of them wins.
    for (const Json& c : others) {
        if (row_text(c) == *chosen) return member(c, "key");
    }
    return std::nullopt;
}

}  // namespace kiv::ui

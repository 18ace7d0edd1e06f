#include "ui/main/duplicate_dialog.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/common/qt_text.h"
#include "ui/style/char_width.h"
#include "ui/style/window_geometry.h"
#include "ui/widgets/choice_buttons.h"
#include "ui/widgets/decorations.h"
#include "ui/widgets/flat_button.h"
#include "ui/widgets/settings_frame.h"

namespace kiv::ui {
namespace {

// Text members of an entry; anything else shows as empty.
QString text_member(const Json& entry, const char* key) {
    if (!entry.is_object()) return {};
    const auto it = entry.find(key);
    if (it == entry.end() || !it->is_string()) return {};
    return qs(it->get_ref<const std::string&>());
}

const QStringList& choice_texts() {
    static const QStringList texts = {
        QStringLiteral("スキップ（既存のデータを残す）"),
        QStringLiteral("上書き（取り込む側の内容に置き換える）"),
        QStringLiteral("両方残す（別データとして追加する）"),
    };
    return texts;
}

// A list box `lines` rows high and `chars` characters wide in its font.
class SizedList : public QListWidget {
public:
    SizedList(int chars, int lines, QWidget* parent)
        : QListWidget(parent), chars_(chars), lines_(lines) {}
    QSize sizeHint() const override {
        const QFontMetrics fm(font());
        const int frame = 2 * frameWidth();
        const int bar = verticalScrollBar()->sizeHint().width();
        return {chars_width(font(), chars_) + frame + bar, lines_ * fm.height() + frame};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    int chars_;
    int lines_;
};

}  // namespace

const std::vector<std::string>& DuplicateDialog::POLICIES() {
    static const std::vector<std::string> policies = {"skip", "overwrite", "both"};
    return policies;
}

QString DuplicateDialog::line_for(const Json& entry) {
    return QStringLiteral("  ") + text_member(entry, "site") + QStringLiteral(" / ") +
           text_member(entry, "user");
}

DuplicateDialog::DuplicateDialog(QWidget* parent,
                                 const std::vector<std::pair<Json, std::size_t>>& dups)
    : QDialog(parent) {
    init_settings_dialog(this, QStringLiteral("重複データの確認"));
    // The caller reads the answer after the window has closed, then deletes it.
    setAttribute(Qt::WA_DeleteOnClose, false);

    auto* body = new QVBoxLayout(this);
    body->setContentsMargins(24, 20, 24, 20);
    body->setSpacing(0);
    body->addWidget(make_settings_title(this, QStringLiteral("⚠ 重複するデータが見つかりました")));
    body->addSpacing(6);
    const QString text = QStringLiteral(
                             "サービス名・ユーザー名が既存のデータと同じものが %1 件あります。\n"
                             "取り込み方を選んでください（すべての重複に同じ扱いを適用します）。")
                             .arg(static_cast<qulonglong>(dups.size()));
    auto* explanation = make_label(this, text, FONT_S, FG_DIM, Qt::AlignLeft, 380);
    explanation->setAccessibleName(text);
    body->addWidget(explanation);
    body->addSpacing(10);

    list_ = new SizedList(42, 6, this);
    list_->setAccessibleName(QStringLiteral("重複データの一覧"));
    list_->setFont(ui::font(FONT_S));
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setFocusPolicy(Qt::StrongFocus);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list_->setStyleSheet(QStringLiteral("QListWidget { background-color: %1; color: %2;"
                                        " border: 1px solid %3; outline: none; }")
                             .arg(QString::fromLatin1(ENTRY_BG), QString::fromLatin1(FG),
                                  QString::fromLatin1(BORDER)));
    for (const auto& [entry, position] : dups)
        list_->addItem(line_for(entry));
    body->addWidget(list_, 1);
    body->addSpacing(12);

    choices_ = new ChoiceButtons(choice_texts(), 0, this);
    for (int i = 0; i < choices_->count(); ++i)
        choices_->button(i)->setAccessibleName(choices_->button(i)->text());
    body->addWidget(choices_);

    const AcceptCancelRow buttons =
        accept_cancel_row(this, QStringLiteral("この内容で取り込む"), 16);
    buttons.row->setContentsMargins(0, 14, 0, 14);
    import_btn_ = buttons.accept;
    cancel_btn_ = buttons.cancel;
    body->addLayout(buttons.row);

    place_on_screen(this, fitted_size(this, QSize(440, 400)));
}

const std::string& DuplicateDialog::chosen() const {
    return POLICIES().at(static_cast<std::size_t>(std::clamp(choices_->chosen(), 0, 2)));
}

std::optional<std::string> DuplicateDialog::ask() {
    QPointer<DuplicateDialog> self(this);
    // exec() runs a nested event loop until the window is gone; the close button rejects it.
    const int code = exec();
    if (self.isNull() || code != QDialog::Accepted) return std::nullopt;
    return chosen();
}

}  // namespace kiv::ui

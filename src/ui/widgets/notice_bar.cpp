/*
 * Keeps a column of notices, each a row with its text and a close button, and is visible only
 * while there is at least one. add appends a row and _close takes it away again; notices_ holds
 * the rows in the order they are laid out, and both accessors read from it.
 */
#include "ui/widgets/notice_bar.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/style/palette.h"
#include "ui/widgets/accessibility_notice.h"
#include "ui/widgets/decorations.h"
#include "ui/widgets/flat_button.h"
#include "ui/widgets/wrap_label.h"

namespace kiv::ui {

NoticeBar::NoticeBar(QWidget* parent) : QWidget(parent), layout_(new QVBoxLayout(this)) {
    setObjectName("noticeBar");
    set_background(this, HILITE);
    setAccessibleName(QStringLiteral("お知らせ"));
    layout_->setContentsMargins(18, 4, 11, 4);
    layout_->setSpacing(2);
    hide();
}

void NoticeBar::add(const QString& text) {
    // A text already on show gets no second row but is announced again: adding the same one twice
    // leaves one row and sends two alerts.
    const auto shown = std::find_if(notices_.begin(), notices_.end(),
                                    [&](const Notice& n) { return n.label->text() == text; });
    WrapLabel* label = nullptr;
    if (shown != notices_.end()) {
        label = shown->label;
    } else {
        auto* row = new QWidget(this);
        auto* row_layout = new QHBoxLayout(row);
        row_layout->setContentsMargins(0, 0, 0, 0);
        row_layout->setSpacing(8);
        label = make_label(row, text, FONT_B, FG, Qt::AlignLeft | Qt::AlignVCenter,
                           WrapLabel::FIT_WIDTH);
        // The label's own width hint is ignored, so a long notice does not force the window wider.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        row_layout->addWidget(label, 1);
        // The row itself is captured, not its position, which would shift when an earlier notice
        // is closed.
        FlatButton* close = make_btn(
            row, QStringLiteral("×"), [this, row] { _close(row); },
            ButtonStyle{.bg = HILITE, .fg = FG, .width = 1, .padx = 6, .pady = 0});
        close->setAccessibleName(QStringLiteral("お知らせを閉じる"));
        // All the close buttons share one name; the description tells which notice each belongs
        // to.
        close->setAccessibleDescription(text);
        close->setToolTip(QStringLiteral("お知らせを閉じる"));
        row_layout->addWidget(close, 0, Qt::AlignTop);
        layout_->addWidget(row);
        // A child added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        row->show();
        notices_.push_back({row, label, close});
        show();
    }
    // Spoken even while the focus is elsewhere.
    QAccessibleEvent alert(label, QAccessible::Alert);
    notify_accessibility(alert);
}

QStringList NoticeBar::notices() const {
    QStringList out;
    for (const Notice& n : notices_)
        out.push_back(n.label->text());
    return out;
}

std::vector<QAbstractButton*> NoticeBar::close_buttons() const {
    std::vector<QAbstractButton*> out;
    for (const Notice& n : notices_)
        out.push_back(n.close);
    return out;
}

void NoticeBar::_close(QWidget* row) {
    const auto it = std::find_if(notices_.begin(), notices_.end(),
                                 [row](const Notice& n) { return n.row == row; });
    // Closing the same row again before it is deleted finds nothing and does nothing.
    if (it == notices_.end()) return;
    // Dropped from the list at once, so the accessors do not touch a row that is waiting for
    // deletion.
    notices_.erase(it);
    layout_->removeWidget(row);
    row->hide();
    // The click that closes it is still being delivered to its button.
    row->deleteLater();
    if (notices_.empty()) hide();
}

}  // namespace kiv::ui

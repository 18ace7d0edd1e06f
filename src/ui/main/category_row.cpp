#include "ui/main/category_row.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

#include "ui/main/color_dot.h"
#include "ui/style/fonts.h"
#include "ui/style/palette.h"
#include "ui/widgets/decorations.h"
#include "ui/widgets/status_line.h"

namespace kiv::ui {

namespace {

// The text colour of a label made by make_label (which colours it by its style sheet).
void set_text_colour(QLabel* label, const char* colour) {
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; background: transparent; }")
                             .arg(QString::fromLatin1(colour)));
}

}  // namespace

CategoryRow::CategoryRow(const QString& key, const QString& icon, const QString& label,
                         const QColor& color, QWidget* parent)
    : QFrame(parent), key_(key) {
    setObjectName("categoryRow");
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(label);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    dot_ = new ColorDot(color, this);
    dot_->setAccessibleName(QStringLiteral("%1の色").arg(label));
    layout->addSpacing(6);
    auto* dot_box = new QVBoxLayout;
    dot_box->setContentsMargins(0, 6, 0, 6);
    dot_box->addWidget(dot_);
    layout->addLayout(dot_box);
    layout->addSpacing(4);

    label_ = make_label(this, icon + " " + label, FONT_S, FG);
    label_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(label_, 1);

    // The number is what screen readers read; what it counts is its description.
    count_ = new StatusLine(this, 0, Qt::AlignRight, FG_DIM, QStringLiteral("%1の件数").arg(label));
    count_->setFont(ui::font(FontSpec{UI_FAMILY, 8}));
    count_->setContentsMargins(6, 0, 6, 0);
    layout->addWidget(count_);

    set_selected(false);
}

void CategoryRow::set_count_text(const QString& text) {
    count_->set_message(text, /*announce=*/false);
}

void CategoryRow::set_selected(bool selected) {
    selected_ = selected;
    // The dot and both labels are transparent: the row's background is theirs.
    set_background(this, selected ? ACCENT2 : SIDE_BG);
    set_text_colour(label_, selected ? FG_ON_DARK : FG);
    set_text_colour(count_, selected ? FG_ON_DARK_DIM : FG_DIM);
}

void CategoryRow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        emit clicked(key_);
        event->accept();
        return;
    }
    QFrame::mousePressEvent(event);
}

}  // namespace kiv::ui

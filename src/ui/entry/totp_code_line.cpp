#include "ui/entry/totp_code_line.h"

#include <QAccessible>
#include <QAccessibleEvent>
#include <QAccessibleWidget>
#include <QHBoxLayout>

#include "ui/style/palette.h"
#include "ui/widgets/accessibility_notice.h"
#include "ui/widgets/decorations.h"

namespace kiv::ui {
namespace {

// The line as screen readers see it: static text whose name is read from the labels whenever it
// is asked for, so the seconds are right without an event for each of them.
class TotpCodeLineAccessible : public QAccessibleWidget {
public:
    explicit TotpCodeLineAccessible(TotpCodeLine* line)
        : QAccessibleWidget(line, QAccessible::StaticText) {}

    QString text(QAccessible::Text t) const override {
        const auto* line = static_cast<const TotpCodeLine*>(widget());
        switch (t) {
            case QAccessible::Name:
                return line->spoken_text();
            case QAccessible::Description:
                return QString::fromUtf8(TotpCodeLine::DESCRIPTION);
            default:
                return QAccessibleWidget::text(t);
        }
    }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
};

QAccessibleInterface* totp_code_line_accessible(const QString& class_name, QObject* object) {
    if (class_name != QLatin1String(TotpCodeLine::staticMetaObject.className())) return nullptr;
    auto* line = qobject_cast<TotpCodeLine*>(object);
    return line != nullptr ? new TotpCodeLineAccessible(line) : nullptr;
}

}  // namespace

TotpCodeLine::TotpCodeLine(QWidget* parent) : QWidget(parent) {
    QAccessible::installFactory(&totp_code_line_accessible);  // once per process: Qt keeps one
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 4, 0, 0);
    line->setSpacing(0);
    code_label_ = make_label(this, QString(), FONT_MONO, FG);
    seconds_label_ = make_label(this, QString(), FONT_S, FG_DIM);
    // Named, the labels send no name change of their own on each new text.
    code_label_->setAccessibleName(QString::fromUtf8(DESCRIPTION));
    seconds_label_->setAccessibleName(QString::fromUtf8(DESCRIPTION));
    line->addWidget(code_label_);
    line->addSpacing(10);
    line->addWidget(seconds_label_);
    line->addStretch(1);
}

void TotpCodeLine::show_code(const QString& grouped_code, int seconds_left) {
    const bool new_code = grouped_code != code_label_->text();
    code_label_->setText(grouped_code);
    seconds_label_->setText(QStringLiteral("あと%1秒").arg(seconds_left));
    if (new_code) {
        QAccessibleEvent changed(this, QAccessible::NameChanged);
        notify_accessibility(changed);
    }
}

void TotpCodeLine::clear() {
    const bool had_code = !code_label_->text().isEmpty();
    code_label_->clear();
    seconds_label_->clear();
    if (had_code) {
        QAccessibleEvent changed(this, QAccessible::NameChanged);
        notify_accessibility(changed);
    }
}

QString TotpCodeLine::spoken_text() const {
    if (code_label_->text().isEmpty()) return {};
    return code_label_->text() + QStringLiteral("、") + seconds_label_->text();
}

}  // namespace kiv::ui

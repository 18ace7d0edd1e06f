#include "ui/entry/totp_key_row.h"

#include <QVBoxLayout>
#include <algorithm>

#include "ui/common/qt_text.h"
#include "ui/common/timer_durations.h"
#include "ui/common/totp_code.h"
#include "ui/entry/qr_key_menu.h"

namespace kiv::ui {

TotpKeyRow::TotpKeyRow(const QString& label, QWidget* parent)
    : QWidget(parent), row_(new SecretFieldRow(label, this)), timer_(new QTimer(this)) {
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(row_);

    // The line keeps its height without a key, so the dialog does not jump while typing.
    code_line_ = new TotpCodeLine(this);
    QSizePolicy keep = code_line_->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    code_line_->setSizePolicy(keep);
    code_line_->hide();
    v->addWidget(code_line_);

    connect(row_->show_button(), &QPushButton::clicked, row_, &SecretFieldRow::toggle_shown);
    connect(row_->copy_button(), &QPushButton::clicked, this, [this] {
        if (key_) emit copy_code_requested();
    });
    connect(row_->field(), &QLineEdit::textChanged, this, &TotpKeyRow::read_key);
    // One look per second of the clock, each when it begins (the code's period begins with one).
    timer_->setSingleShot(true);
    timer_->setTimerType(Qt::PreciseTimer);
    connect(timer_, &QTimer::timeout, this, &TotpKeyRow::refresh);

    QPushButton* qr = row_->add_button(QrKeyMenu::button_text(), QrKeyMenu::button_text());
    qr_menu_ = new QrKeyMenu(qr, [this](const QString& uri) {
        set_key_text(uri);
        if (key_) emit qr_key_read(qs(key_->issuer), qs(key_->account));
    });
}

TotpKeyRow::~TotpKeyRow() {
    timer_->stop();
    row_->field()->clear();
    key_.reset();
}

void TotpKeyRow::set_key_text(const QString& text) {
    row_->field()->setText(text);
}

QString TotpKeyRow::current_code() const {
    return key_ ? current_totp_code(*key_) : QString();
}

void TotpKeyRow::read_key() {
    key_ = read_totp_key(row_->field()->text());
    if (!key_) {
        timer_->stop();
        code_line_->clear();
        code_line_->hide();
        return;
    }
    refresh();
    code_line_->show();
}

void TotpKeyRow::refresh() {
    if (!key_) return;
    const TotpReading now = read_totp_now(*key_);
    code_line_->show_code(grouped_code(now.code), now.seconds_left);
    timer_->start(std::min(now.ms_to_next_second, timer_durations().totp_refresh_ms));
}

}  // namespace kiv::ui

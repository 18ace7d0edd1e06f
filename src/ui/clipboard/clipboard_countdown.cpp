#include "ui/clipboard/clipboard_countdown.h"

#include "ui/clipboard/secret_clipboard.h"
#include "ui/common/qt_text.h"
#include "ui/common/timer_durations.h"

namespace kiv::ui {

ClipboardCountdown::ClipboardCountdown(QObject* parent) : QObject(parent), job_(new QTimer(this)) {
    job_->setSingleShot(true);
    connect(job_, &QTimer::timeout, this, &ClipboardCountdown::tick);
}

void ClipboardCountdown::start(const QString& value, const QString& label, int seconds) {
    job_->stop();
    value_ = Secret(utf8(value));
    has_value_ = true;
    label_ = label;
    remaining_ = seconds;
    tick();
}

void ClipboardCountdown::tick() {
    if (remaining_ <= 0) {
        clear_if_holds(qs(value_.view()));
        forget_value();
        emit finished();
        return;
    }
    emit step(QStringLiteral("%1をコピーしました（あと%2秒でクリップボードを消去します）")
                  .arg(label_, QString::number(remaining_)));
    --remaining_;
    job_->start(timer_durations().clipboard_countdown_step_ms);
}

void ClipboardCountdown::cancel() {
    job_->stop();
    forget_value();
}

void ClipboardCountdown::end_now() {
    if (!job_->isActive()) return;
    job_->stop();
    if (has_value_) clear_if_holds(qs(value_.view()));
    forget_value();
}

void ClipboardCountdown::clear_if_holds(const QString& expected_value) {
    job_->stop();
    clear_clipboard_if_holds(expected_value);
}

void ClipboardCountdown::forget_value() {
    value_.wipe();
    has_value_ = false;
}

}  // namespace kiv::ui

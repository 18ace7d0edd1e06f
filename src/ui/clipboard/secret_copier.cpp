#include "ui/clipboard/secret_copier.h"

#include <algorithm>

#include "ui/clipboard/clipboard_countdown.h"
#include "ui/clipboard/secret_clipboard.h"

namespace kiv::ui {

SecretCopier::SecretCopier(int clear_seconds, QObject* parent)
    : QObject(parent), countdown_(new ClipboardCountdown(this)), clear_seconds_(clear_seconds) {
    connect(countdown_, &ClipboardCountdown::step, this, &SecretCopier::step);
    connect(countdown_, &ClipboardCountdown::finished, this, &SecretCopier::finished);
}

void SecretCopier::copy(const QString& value, const QString& label) {
    put_secret_on_clipboard(value);
    if (clear_seconds_ > 0) {
        countdown_->start(value, label, clear_seconds_);  // shows its first step
        emit counting();
    } else {
        countdown_->cancel();
        emit copied(QStringLiteral("%1をコピーしました").arg(label));
    }
}

void SecretCopier::end_now() {
    countdown_->end_now();
}

void SecretCopier::set_clear_seconds(int seconds) {
    clear_seconds_ = std::max(0, seconds);
}

}  // namespace kiv::ui

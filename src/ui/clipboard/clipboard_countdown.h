#pragma once

// The countdown after a secret has been copied to the clipboard: one step a second from the set
// time down to 1, each step reporting its footer text, and when the time is up the clipboard is
// emptied if it still holds the copied value (whatever was copied since, here or in any other
// program, stays) and the end is reported. A new start replaces a running countdown: the
// earlier value is no longer watched. The value is wiped as soon as nothing watches it.

#include <QObject>
#include <QString>
#include <QTimer>

#include "vault/crypto/secret.h"

namespace kiv::ui {

class ClipboardCountdown : public QObject {
    Q_OBJECT

public:
    explicit ClipboardCountdown(QObject* parent = nullptr);

    // Watches `value`, copied under the name `label`, for `seconds` (more than 0); the first
    // step runs at once.
    void start(const QString& value, const QString& label, int seconds);
    // One step: the text for the remaining seconds and the next step one step later; with no
    // second left, the clipboard is seen to and the end is reported.
    void tick();
    // Cancels a pending step without touching the clipboard; the value is no longer watched.
    void cancel();
    // Ends a running countdown at once, without the end report: the clipboard is emptied if it
    // still holds the value. Nothing happens when no countdown runs.
    void end_now();
    // Empties the clipboard when it holds `expected_value`; the pending step, if any, goes.
    void clear_if_holds(const QString& expected_value);

    // The pending step: active exactly while a countdown runs.
    const QTimer& job() const { return *job_; }
    int remaining() const { return remaining_; }
    const QString& label() const { return label_; }

signals:
    // The footer text of a step.
    void step(const QString& text);
    // The time is up and the clipboard has been seen to.
    void finished();

private:
    void forget_value();

    QTimer* job_;
    Secret value_;  // UTF-8 of the watched value
    bool has_value_ = false;
    QString label_;
    int remaining_ = 0;
};

}  // namespace kiv::ui

#pragma once

// Copies secrets for the main window and the dialogs over it, one at a time: the value goes on
// the clipboard with the secret marks, and with a clearing time set the countdown watches it
// (one footer text a second, the clipboard emptied at the end if it still holds the value);
// with none, a plain "copied" message is reported. Whoever shows the footer connects to the
// signals; the copier shows nothing itself.

#include <QObject>
#include <QString>

namespace kiv::ui {

class ClipboardCountdown;

class SecretCopier : public QObject {
    Q_OBJECT

public:
    // `clear_seconds` as set (0: the clipboard is not cleared).
    explicit SecretCopier(int clear_seconds, QObject* parent = nullptr);

    // Copies `value`, named `label` in the messages.
    void copy(const QString& value, const QString& label = QStringLiteral("内容"));

    int clear_seconds() const { return clear_seconds_; }
    // For the next copies (below 0 counts as 0); a running countdown keeps its time.
    void set_clear_seconds(int seconds);

    // Ends a running countdown at once (the window locks or closes): the clipboard is emptied if
    // it still holds the value.
    void end_now();

    // The countdown of the last copy.
    ClipboardCountdown& countdown() const { return *countdown_; }

signals:
    // A footer text of the countdown (its first one comes before `counting`).
    void step(const QString& text);
    // A countdown has started and shows its first step.
    void counting();
    // Copied without a countdown: the message to show for a while.
    void copied(const QString& message);
    // The countdown's time is up and the clipboard has been seen to.
    void finished();

private:
    ClipboardCountdown* countdown_;
    int clear_seconds_;
};

}  // namespace kiv::ui

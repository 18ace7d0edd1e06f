#pragma once

// Clears a copied text from the clipboard after a delay, but only if the clipboard still holds
// exactly that text. Lives on its own (child of the application), so the clearing outlives the
// window that copied; a clearing still pending when the event loop ends is carried out then.

#include <QObject>
#include <QString>
#include <QTimer>

namespace kiv::ui {

class ClipboardClearer : public QObject {
    Q_OBJECT
public:
    // Schedules the clearing of `text` `delay_ms` from now. The object deletes itself afterwards.
    static ClipboardClearer* schedule(const QString& text, int delay_ms);

    // Drops the pending clearing without touching the clipboard, and deletes the object.
    void cancel();

    bool pending() const { return timer_.isActive(); }

private:
    ClipboardClearer(const QString& text, int delay_ms);
    ~ClipboardClearer() override;
    void _clear_now();

    QString text_;
    QTimer timer_;
};

}  // namespace kiv::ui

#pragma once

// The automatic lock of the main window: after a set number of minutes without user input in
// any window of the application it reports `fired`, once. Every pointer motion, key press, mouse
// button press and wheel turn (ActivityFilter) starts the wait again; 0 minutes never locks.

#include <QObject>
#include <QTimer>

namespace kiv::ui {

class ActivityFilter;

class AutoLock : public QObject {
    Q_OBJECT

public:
    explicit AutoLock(QObject* parent = nullptr);

    // Installs the activity hooks and starts the wait of `minutes`.
    void start(int minutes);
    // A new time, counted from now.
    void set_minutes(int minutes);
    // Starts the wait again (also what every input does).
    void restart();
    // For good: no wait and no hooks any more (the lock has come, or the window closes).
    void stop();

    int minutes() const { return minutes_; }
    // The pending lock: active exactly while the wait runs.
    const QTimer& job() const { return *job_; }

signals:
    void fired();

private:
    QTimer* job_;
    ActivityFilter* activity_ = nullptr;
    int minutes_ = 0;
    bool stopped_ = false;
};

}  // namespace kiv::ui

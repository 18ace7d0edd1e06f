#pragma once

// The durations of the interface's one-shot timers. Production uses the defaults; tests shorten
// them with ScopedTimerDurations.

namespace kiv::ui {

struct TimerDurations {
    int recovery_code_clear_ms = 60000;      // clearing a copied recovery code
    int status_message_clear_ms = 3000;      // clearing the main window's footer message
    int clipboard_countdown_step_ms = 1000;  // one step of the clipboard countdown
    int auto_lock_minute_ms = 60000;         // one minute of the auto-lock delay
    int totp_refresh_ms = 1000;              // the longest wait between looks at a two-step code
    int vault_change_settle_ms = 500;        // a changed vault file left alone before it is read
    int vault_merge_retry_ms = 500;          // between two looks for a closed modal window
};

const TimerDurations& timer_durations();
void set_timer_durations(const TimerDurations& durations);

// Installs `durations` for its lifetime and puts the previous ones back.
class ScopedTimerDurations {
public:
    explicit ScopedTimerDurations(const TimerDurations& durations);
    ~ScopedTimerDurations();
    ScopedTimerDurations(const ScopedTimerDurations&) = delete;
    ScopedTimerDurations& operator=(const ScopedTimerDurations&) = delete;

private:
    TimerDurations previous_;
};

}  // namespace kiv::ui

/*
 * Keeps one process-wide set of durations that readers see by reference.
 */
#include "ui/common/timer_durations.h"

namespace kiv::ui {
namespace {

TimerDurations& current() {
    static TimerDurations durations;
    return durations;
}

}  // namespace

const TimerDurations& timer_durations() {
    return current();
}

void set_timer_durations(const TimerDurations& durations) {
    current() = durations;
}

// previous_ is copied before the overwrite, so nested scopes must end in reverse order.
ScopedTimerDurations::ScopedTimerDurations(const TimerDurations& durations) : previous_(current()) {
    current() = durations;
}

ScopedTimerDurations::~ScopedTimerDurations() {
    current() = previous_;
}

}  // namespace kiv::ui

#include "ui/main/auto_lock.h"

#include <algorithm>
#include <climits>

#include "ui/common/timer_durations.h"
#include "ui/main/activity_filter.h"

namespace kiv::ui {

AutoLock::AutoLock(QObject* parent) : QObject(parent), job_(new QTimer(this)) {
    job_->setSingleShot(true);
    // A coarse timer of a minute or more may fire up to a second off; the lock keeps its time.
    job_->setTimerType(Qt::PreciseTimer);
    connect(job_, &QTimer::timeout, this, [this] {
        if (!stopped_) emit fired();
    });
}

void AutoLock::start(int minutes) {
    minutes_ = std::max(0, minutes);
    if (activity_ == nullptr && !stopped_) {
        activity_ = new ActivityFilter(this);
        connect(activity_, &ActivityFilter::activity, this, &AutoLock::restart);
    }
    restart();
}

void AutoLock::set_minutes(int minutes) {
    minutes_ = std::max(0, minutes);
    restart();
}

void AutoLock::restart() {
    job_->stop();
    if (stopped_ || minutes_ <= 0) return;
    const long long minute_ms = timer_durations().auto_lock_minute_ms;
    // QTimer takes an int: a delay beyond ~24 days is capped there rather than overflowing.
    const long long ms = std::min<long long>(minutes_ * minute_ms, INT_MAX);
    job_->start(static_cast<int>(ms));
}

void AutoLock::stop() {
    stopped_ = true;
    job_->stop();
    delete activity_;
    activity_ = nullptr;
}

}  // namespace kiv::ui

#pragma once

// A capture guard that records which windows it was asked to hide or show to captures, in order;
// the log outlives the shield that owns the guard.

#include <QWidget>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "ui/common/capture_guard.h"

namespace kiv::test {

struct CaptureGuardLog {
    bool can_hide = true;
    std::vector<std::pair<const QWidget*, bool>> calls;

    // The last thing the guard was asked for `window`: hide (true), show (false), or nothing.
    std::optional<bool> last_for(const QWidget* window) const {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
            if (it->first == window) return it->second;
        }
        return std::nullopt;
    }
};

class RecordingCaptureGuard : public ui::CaptureGuard {
public:
    explicit RecordingCaptureGuard(std::shared_ptr<CaptureGuardLog> log) : log_(std::move(log)) {}
    bool can_hide() const override { return log_->can_hide; }
    bool set_hidden(QWidget& window, bool hidden) override {
        log_->calls.emplace_back(&window, hidden);
        return true;
    }

private:
    std::shared_ptr<CaptureGuardLog> log_;
};

}  // namespace kiv::test

#pragma once

// Two independent pieces of work at once: one on a helper thread, one on the calling thread.

#include <functional>

namespace kiv {

// Runs `side` on a helper thread while `here` runs on the calling thread and returns when both are
// done. An exception from `here` passes on first, else one from `side`. When no thread is to be
// had, `side` runs first and then `here`, both on the calling thread.
void run_beside(const std::function<void()>& side, const std::function<void()>& here);

}  // namespace kiv

#pragma once

// The most memory one step of work takes, measured in a process of its own so that neither what
// the benchmark program held before nor what other steps took counts: the resident set the step
// added at its peak to what the process held when it began.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace kiv::bench {

struct PeakMemory {
    std::size_t bytes = 0;  // the step's peak beyond what the process held before it
    std::string error;      // what the step threw, or why it could not be measured
};

// Runs `step` in a child process forked for it (POSIX) and answers its peak; nothing where
// processes cannot be forked (Windows), where the benchmark says so instead of a figure.
std::optional<PeakMemory> peak_memory_of(const std::function<void()>& step);

}  // namespace kiv::bench

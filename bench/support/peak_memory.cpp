#include "support/peak_memory.h"

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#endif

namespace kiv::bench {

#ifdef _WIN32

std::optional<PeakMemory> peak_memory_of(const std::function<void()>&) {
    return std::nullopt;
}

#else

namespace {

// The resident set now, in bytes.
std::size_t resident_bytes() {
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr) return 0;
    unsigned long size = 0;
    unsigned long resident = 0;
    const int read = std::fscanf(statm, "%lu %lu", &size, &resident);
    std::fclose(statm);
    return read == 2 ? resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) : 0;
}

// The highest resident set of this process so far, in bytes.
std::size_t highest_resident_bytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<std::size_t>(usage.ru_maxrss) * 1024;  // Linux counts in KiB
}

void write_all(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

}  // namespace

std::optional<PeakMemory> peak_memory_of(const std::function<void()>& step) {
    int fds[2];
    if (::pipe(fds) != 0) return PeakMemory{0, "pipe failed"};
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return PeakMemory{0, "fork failed"};
    }
    if (child == 0) {
        ::close(fds[0]);
#if defined(__GLIBC__)
        ::malloc_trim(0);  // free heap pages the step could reuse would hide part of its peak
#endif
        // The child starts with the parent's resident pages, and its high-water mark with them.
        const std::size_t before = resident_bytes();
        std::string answer;
        try {
            step();
            const std::size_t peak = highest_resident_bytes();
            answer = "ok " + std::to_string(peak > before ? peak - before : 0);
        } catch (const std::exception& e) {
            answer = std::string("error ") + e.what();
        }
        write_all(fds[1], answer);
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string answer;
    char buffer[512];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        answer.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (answer.rfind("ok ", 0) == 0) return PeakMemory{std::stoull(answer.substr(3)), {}};
    if (answer.rfind("error ", 0) == 0) return PeakMemory{0, answer.substr(6)};
    return PeakMemory{0, "the measuring process ended without an answer"};
}

#endif

}  // namespace kiv::bench

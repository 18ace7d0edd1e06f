#pragma once

// Real processes for the tests of the single-instance lock and of the program's start.

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace kiv::app::test_support {

// Runs `body` in a forked child and returns its exit status (128 + signal when killed).
int run_in_child(const std::function<int()>& body);

// A child process that tries the single-instance lock on `lock_file` and, when it got it, holds
// it until release() or kill(). The destructor releases it.
class LockHolder {
public:
    explicit LockHolder(const std::filesystem::path& lock_file);
    ~LockHolder();
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    bool acquired() const { return acquired_; }
    void release();  // lets the child end normally and waits for it
    void kill();     // SIGKILL, then waits

private:
    pid_t pid_ = -1;
    int release_fd_ = -1;
    bool acquired_ = false;
};

struct ProgramRun {
    int exit_status;  // 128 + signal when killed
    std::string err;  // everything written to stderr
};

// Runs `program` without arguments in exactly the environment `env` ("NAME=value" items).
ProgramRun run_program(const std::filesystem::path& program, const std::vector<std::string>& env);

}  // namespace kiv::app::test_support

#include "app/posix/process_helpers.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "app/single_instance.h"

namespace kiv::app::test_support {
namespace {

int wait_status(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) throw std::runtime_error("waitpid failed");
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

void make_pipe(int fds[2]) {
    // Close-on-exec, so no program started by a test keeps another child's pipe open.
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
}

}  // namespace

int run_in_child(const std::function<int()>& body) {
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    // _exit: the child must not run the test program's exit handlers (they delete the temp root).
    if (pid == 0) _exit(body());
    return wait_status(pid);
}

LockHolder::LockHolder(const std::filesystem::path& lock_file) {
    int ready[2];
    int release[2];
    make_pipe(ready);
    make_pipe(release);
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        close(ready[0]);
        close(release[1]);
        const char answer = acquire_single_instance_lock(lock_file) ? '1' : '0';
        if (write(ready[1], &answer, 1) != 1) _exit(2);
        // Other holders forked later share the write end, so wait for a byte rather than for EOF.
        char c;
        ssize_t n;
        do {
            n = read(release[0], &c, 1);
        } while (n < 0 && errno == EINTR);
        _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    release_fd_ = release[1];
    char answer = '0';
    ssize_t n;
    do {
        n = read(ready[0], &answer, 1);
    } while (n < 0 && errno == EINTR);
    close(ready[0]);
    acquired_ = n == 1 && answer == '1';
}

LockHolder::~LockHolder() {
    release();
}

void LockHolder::release() {
    if (release_fd_ >= 0) {
        signal(SIGPIPE, SIG_IGN);  // the child may be gone already
        const char go = 'x';
        [[maybe_unused]] const auto written = write(release_fd_, &go, 1);
        close(release_fd_);
        release_fd_ = -1;
    }
    if (pid_ > 0) {
        wait_status(pid_);
        pid_ = -1;
    }
}

void LockHolder::kill() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        wait_status(pid_);
        pid_ = -1;
    }
    if (release_fd_ >= 0) {
        close(release_fd_);
        release_fd_ = -1;
    }
}

ProgramRun run_program(const std::filesystem::path& program, const std::vector<std::string>& env) {
    int err[2];
    make_pipe(err);
    std::vector<char*> envp;
    for (const auto& item : env)
        envp.push_back(const_cast<char*>(item.c_str()));
    envp.push_back(nullptr);
    const std::string program_text = program.string();
    char* argv[] = {const_cast<char*>(program_text.c_str()), nullptr};

    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        close(err[0]);
        dup2(err[1], STDERR_FILENO);
        close(err[1]);
        execve(argv[0], argv, envp.data());
        _exit(127);
    }
    close(err[1]);
    ProgramRun run{};
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(err[0], buffer, sizeof buffer);
        if (n > 0) {
            run.err.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    close(err[0]);
    run.exit_status = wait_status(pid);
    return run;
}

}  // namespace kiv::app::test_support

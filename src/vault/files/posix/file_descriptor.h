#pragma once

// POSIX file pieces shared by the vault's writers and copies: a descriptor closed on every way
// out, and copying one open file into another with its times.

namespace kiv::files {

// Closes the descriptor on every way out of a scope unless closed before.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor();
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    // Closes now and reports the error of close itself (which may carry a delayed write error).
    int close_checked();

private:
    int fd_;
};

// The outcome of copy_with_times: 0 or the errno of the step that failed, and whether that step
// read from the source (else it wrote to or set the times of the target).
struct CopyResult {
    int error = 0;
    bool while_reading = false;
};

// Copies everything readable from `in` to `out`, then gives `out` the access and modification
// times of `in`.
CopyResult copy_with_times(int in, int out);

}  // namespace kiv::files

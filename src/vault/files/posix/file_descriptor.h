#pragma once

// POSIX file pieces shared by the vault's writers and copies: a descriptor closed on every way
// out, new files that no link leads to, and copying one open file into another with its times.

#include <filesystem>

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

// Creates `path` as a new owner-only file open for writing, never through a link: a leftover of
// that name (a file, or a link itself, never the file it points to) is removed first, and a name
// taken again in between is refused. The descriptor, or -1 with the reason in errno (EISDIR for a
// folder of that name).
int create_fresh_file(const std::filesystem::path& path);

// Creates a new owner-only file open for writing beside `to`, named `to` + `infix` + six random
// characters, a name no other file has; its path goes to `made`. The descriptor, or -1 with the
// reason in errno.
int create_file_beside(const std::filesystem::path& to, const char* infix,
                       std::filesystem::path& made);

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

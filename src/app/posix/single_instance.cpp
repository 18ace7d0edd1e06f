#include "app/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "app/paths.h"

namespace kiv::app {
namespace {

// The descriptor carrying the lock; open for the life of the process and never closed.
int _single_instance_lock_fd = -1;

}  // namespace

bool acquire_single_instance_lock(const std::filesystem::path& lock_file) {
    if (_single_instance_lock_fd >= 0) return true;

    std::error_code ec;
    std::filesystem::create_directories(lock_file.parent_path(), ec);
    if (ec) return true;

    int fd;
    do {
        fd = ::open(lock_file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return true;

    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) {
        _single_instance_lock_fd = fd;
        return true;
    }
    const bool held_elsewhere = errno == EWOULDBLOCK;
    ::close(fd);
    return !held_elsewhere;
}

bool acquire_single_instance_lock() {
    return acquire_single_instance_lock(paths().SINGLE_INSTANCE_LOCK_FILE);
}

}  // namespace kiv::app

// The fault folder on POSIX systems: a tmpfs of its own, mounted for the test (root only).

#include <sys/mount.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <utility>

#include "support/fault_folder.h"

namespace kiv::test {

FaultFolder::FaultFolder(const std::filesystem::path& mount_point, std::string box_name,
                         std::size_t size_kib)
    : box_name_(std::move(box_name)),
      size_option_("size=" + std::to_string(size_kib) + "k,mode=0700") {
    mnt_ = mount_point.empty() ? dir_.path() / "mnt" : mount_point;
    std::filesystem::create_directories(mnt_);
    if (::geteuid() != 0) {
        why_not_ = "needs root to mount a tmpfs";
        return;
    }
    if (::mount("tmpfs", mnt_.c_str(), "tmpfs", 0, size_option_.c_str()) != 0) {
        why_not_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
        return;
    }
    mounted_ = true;
    std::filesystem::create_directories(box());
}

FaultFolder::~FaultFolder() {
    if (mounted_) ::umount2(mnt_.c_str(), MNT_DETACH);
}

void FaultFolder::fill() {
    std::ofstream out(mnt_ / "filler", std::ios::binary);
    const std::string chunk(1024, 'F');
    while (out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()))) {
    }
}

void FaultFolder::unfill() {
    std::filesystem::remove(mnt_ / "filler");
}

void FaultFolder::read_only(bool on) {
    const unsigned long flags = MS_REMOUNT | (on ? static_cast<unsigned long>(MS_RDONLY) : 0UL);
    ASSERT_EQ(::mount(nullptr, mnt_.c_str(), nullptr, flags, size_option_.c_str()), 0)
        << std::strerror(errno);
}

}  // namespace kiv::test

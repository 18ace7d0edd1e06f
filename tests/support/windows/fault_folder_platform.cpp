// The fault folder on Windows: a plain folder. A full disk and a read-only volume cannot be made
// on demand here, so can() refuses them; the folder can still vanish, and the injector works.

#include <utility>

#include "support/fault_folder.h"

namespace kiv::test {

FaultFolder::FaultFolder(const std::filesystem::path& mount_point, std::string box_name,
                         std::size_t)
    : box_name_(std::move(box_name)) {
    mnt_ = mount_point.empty() ? dir_.path() / "mnt" : mount_point;
    std::filesystem::create_directories(box());
    why_not_ = "no file system of its own on Windows (no full disk, no read-only volume)";
}

// What the test made in the folder goes, as it would with the unmounted file system elsewhere.
FaultFolder::~FaultFolder() {
    std::error_code ec;
    std::filesystem::remove_all(box(), ec);
    std::filesystem::remove_all(aside(), ec);
}

void FaultFolder::fill() {
    ADD_FAILURE() << why_not_;
}

void FaultFolder::unfill() {}

void FaultFolder::read_only(bool) {
    ADD_FAILURE() << why_not_;
}

}  // namespace kiv::test

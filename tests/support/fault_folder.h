#pragma once

// A folder whose faults a test can switch on and off. On POSIX systems it lives in a tiny tmpfs
// mounted for the test (root only), which can be filled up or made read-only; on Windows it is
// a plain folder, and only the faults that need no file system of their own are at hand. On
// both the folder itself can vanish (moved aside) and come back, and the file layer's injector
// (vault/atomic_file.h) fails single write steps.
//
// Layout: mount_point() is the mount point (a plain folder on Windows); box() =
// mount_point()/box is the folder under test; the filler that takes the last free block lives
// beside it.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <string>
#include <system_error>

#include "support/test_env.h"
#include "vault/files/atomic_file.h"

namespace kiv::test {

// The faults every write path is tried against. The disk faults act on a FaultFolder; the others
// go through the file layer's injector (vault/atomic_file.h).
enum class Fault {
    full_disk,
    read_only,
    vanished_folder,
    rename_refused,
    write_error,
    flush_error
};

class FaultFolder {
public:
    // A folder under test in a fresh temporary folder; check can() (or ok()) and skip the test
    // when the fault it needs is not at hand.
    explicit FaultFolder(std::size_t size_kib = 64) : FaultFolder({}, "box", size_kib) {}

    // The same over `mount_point` (an existing folder, hidden while mounted) with the folder
    // under test named `box_name` inside; an empty mount point means a fresh temporary folder.
    FaultFolder(const std::filesystem::path& mount_point, std::string box_name,
                std::size_t size_kib = 64);
    ~FaultFolder();
    FaultFolder(const FaultFolder&) = delete;
    FaultFolder& operator=(const FaultFolder&) = delete;

    // Every fault is at hand (the file system of its own is mounted).
    bool ok() const { return mounted_; }
    const std::string& why_not() const { return why_not_; }
    // This fault is at hand.
    bool can(Fault fault) const {
        return mounted_ || (fault != Fault::full_disk && fault != Fault::read_only);
    }

    const std::filesystem::path& mount_point() const { return mnt_; }
    std::filesystem::path box() const { return mnt_ / box_name_; }

    // Takes every free block (the file system reports ENOSPC from then on) or gives them back.
    void fill();
    void unfill();

    // Remounts the whole file system read-only (root ignores permission bits, so this is the way
    // to refuse root a write) or writable again.
    void read_only(bool on);

    // Moves the folder under test away (its content kept aside) or puts it back.
    void vanish() { std::filesystem::rename(box(), aside()); }
    void reappear() { std::filesystem::rename(aside(), box()); }
    // The folder's content while it is away.
    std::filesystem::path aside() const { return mnt_ / (box_name_ + ".gone"); }

private:
    TempDir dir_;
    std::filesystem::path mnt_;
    std::string box_name_;
    std::string size_option_;
    bool mounted_ = false;
    std::string why_not_;
};

inline std::string fault_name(const ::testing::TestParamInfo<Fault>& info) {
    switch (info.param) {
        case Fault::full_disk:
            return "FullDisk";
        case Fault::read_only:
            return "ReadOnly";
        case Fault::vanished_folder:
            return "VanishedFolder";
        case Fault::rename_refused:
            return "RenameRefused";
        case Fault::write_error:
            return "WriteError";
        case Fault::flush_error:
            return "FlushError";
    }
    return "?";
}

inline std::errc reason_of(Fault f) {
    switch (f) {
        case Fault::full_disk:
            return std::errc::no_space_on_device;
        case Fault::read_only:
            return std::errc::read_only_file_system;
        case Fault::vanished_folder:
            return std::errc::no_such_file_or_directory;
        case Fault::rename_refused:
            return std::errc::cross_device_link;
        case Fault::write_error:
        case Fault::flush_error:
            return std::errc::io_error;
    }
    return {};
}

// Switches one fault on for its lifetime (or until clear()).
class ActiveFault {
public:
    ActiveFault(Fault fault, FaultFolder& folder) : fault_(fault), folder_(folder) {
        switch (fault) {
            case Fault::full_disk:
                folder.fill();
                break;
            case Fault::read_only:
                folder.read_only(true);
                break;
            case Fault::vanished_folder:
                folder.vanish();
                break;
            case Fault::rename_refused:
                inject(files::WriteStep::rename, EXDEV);
                break;
            case Fault::write_error:
                inject(files::WriteStep::write, EIO);
                break;
            case Fault::flush_error:
                inject(files::WriteStep::fsync, EIO);
                break;
        }
    }
    ~ActiveFault() { clear(); }
    ActiveFault(const ActiveFault&) = delete;
    ActiveFault& operator=(const ActiveFault&) = delete;

    void clear() {
        if (cleared_) return;
        cleared_ = true;
        switch (fault_) {
            case Fault::full_disk:
                folder_.unfill();
                break;
            case Fault::read_only:
                folder_.read_only(false);
                break;
            case Fault::vanished_folder:
                folder_.reappear();
                break;
            default:
                files::set_write_fault_injector({});
                break;
        }
    }

private:
    static void inject(files::WriteStep at, int err) {
        files::set_write_fault_injector(
            [at, err](files::WriteStep step, const std::filesystem::path&) {
                return step == at ? err : 0;
            });
    }
    Fault fault_;
    FaultFolder& folder_;
    bool cleared_ = false;
};

}  // namespace kiv::test

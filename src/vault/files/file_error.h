#pragma once

// A failed file operation as the file layer reports it: a std::system_error holding the errno
// value (std::generic_category; a std::filesystem call's own code where one failed) that also keeps
// the path it failed on, so a message can name the file beside a reason in words of its own. what()
// is the text given, "<what> <path>: <system's description>", as a plain std::system_error's would
// be.

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

namespace kiv::files {

class FileError : public std::system_error {
public:
    FileError(int err, const std::filesystem::path& path, const std::string& what);
    // As a std::filesystem call reports it (the system's own code).
    FileError(std::error_code code, const std::filesystem::path& path, const std::string& what);
    const std::filesystem::path& path() const noexcept { return *path_; }

private:
    std::shared_ptr<const std::filesystem::path> path_;  // shared: copying never throws
};

// Throws FileError for `err` on `path`, what() being `what`, a space and the path in UTF-8.
[[noreturn]] void throw_file_error(int err, const std::string& what,
                                   const std::filesystem::path& path);

// The errno value `code` stands for on this system, or 0 when it stands for none: an errno value
// (std::generic_category) as it is; a system code (what std::filesystem reports: errno values
// on POSIX systems, Win32 error codes on Windows) through the file layer's own table, since the
// standard library's mapping of Win32 codes differs between builds.
int errno_of_code(const std::error_code& code);

}  // namespace kiv::files

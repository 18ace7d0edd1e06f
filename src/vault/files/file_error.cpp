/*
 * Builds the exceptions of the file layer, which share one immutable copy of the failed path.
 */
#include "vault/files/file_error.h"

#include "vault/files/path_text.h"

namespace kiv::files {

FileError::FileError(int err, const std::filesystem::path& path, const std::string& what)
    : std::system_error(err, std::generic_category(), what),
      path_(std::make_shared<const std::filesystem::path>(path)) {}

FileError::FileError(std::error_code code, const std::filesystem::path& path,
                     const std::string& what)
    : std::system_error(code, what), path_(std::make_shared<const std::filesystem::path>(path)) {}

// With "cannot open" and the path /a/b, the message starts "cannot open /a/b", before the system's
// description.
void throw_file_error(int err, const std::string& what, const std::filesystem::path& path) {
    throw FileError(err, path, what + " " + utf8_of(path));
}

}  // namespace kiv::files

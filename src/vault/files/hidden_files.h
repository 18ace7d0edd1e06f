#pragma once

// The program's own files and folders that the user need not see (the backup folder beside the
// vault file): their names begin with a dot, which hides them on POSIX systems; on Windows,
// which shows such names plainly, they also carry the hidden attribute. One implementation per
// system (vault/posix/, vault/windows/).

#include <filesystem>

namespace kiv::files {

// Hides the existing file or folder `path` from ordinary listings where its dot-name alone does
// not; nothing else about it changes. Failures are ignored (nothing depends on the mark).
void mark_hidden(const std::filesystem::path& path) noexcept;

}  // namespace kiv::files

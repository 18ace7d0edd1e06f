#pragma once

// The PIN file on disk on Windows: exactly the DPAPI blob, nothing before or after it. Plain C++
// and Win32, no Qt, no OpenSSL.

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kiv::quick_unlock::windows {

// A PIN file that could not be written. what() is a Japanese message for the user.
struct PinBlobFileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Writes `blob` to a temporary file beside `path` that only the current user may open, forces it
// to disk and moves it over `path` in one step (waiting a moment for a file another program holds
// open), so a write that breaks off never leaves a half-written PIN file. The file is hidden
// (FILE_ATTRIBUTE_HIDDEN), a rewrite included. Throws PinBlobFileError on every failure.
void write_pin_blob(const std::filesystem::path& path, std::string_view blob);

// The whole file, or nothing: missing, not a plain file, larger than any PIN blob, unreadable.
std::optional<std::string> read_pin_blob(const std::filesystem::path& path);

}  // namespace kiv::quick_unlock::windows

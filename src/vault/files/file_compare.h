#pragma once

// Whether a file still holds what was last written to it, told without reading it whole.

#include <filesystem>
#include <string_view>

namespace kiv::files {

// True when the file holds exactly `bytes`: its size first, then its bytes piece by piece up to
// the first difference. Throws std::system_error naming the file when it cannot be opened or
// read.
bool holds_exactly(const std::filesystem::path& path, std::string_view bytes);

}  // namespace kiv::files

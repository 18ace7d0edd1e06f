#pragma once

// Paths as UTF-8 text and back. Every place where text becomes a path (the settings file, the
// environment) or a path becomes text (messages, the settings file) goes through these two, so
// names in any script survive on every system: where paths are UTF-16 (Windows) the text is
// converted, elsewhere the bytes are the path.

#include <filesystem>
#include <string>
#include <string_view>

namespace kiv::files {

// The path named by UTF-8 `text`. Where paths are UTF-16, bytes that are no UTF-8 become
// U+FFFD; nothing is thrown.
std::filesystem::path path_from_utf8(std::string_view text);

// The path as UTF-8 text. Where paths are UTF-16, a lone surrogate becomes U+FFFD; nothing is
// thrown, so a message about any file can always be made.
std::string utf8_of(const std::filesystem::path& path);

}  // namespace kiv::files

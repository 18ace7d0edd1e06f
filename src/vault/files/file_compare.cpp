/*
 * Checks a file against bytes in memory, using the size as a shortcut only. The file may change
 * after that look, so a short read and the final peek also decide the answer.
 */
#include "vault/files/file_compare.h"

#include <array>
#include <cerrno>
#include <fstream>
#include <system_error>

#include "vault/files/file_error.h"
#include "vault/files/path_text.h"

namespace kiv::files {

bool holds_exactly(const std::filesystem::path& path, std::string_view bytes) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) throw FileError(ec, path, "cannot read " + utf8_of(path));
    if (size != bytes.size()) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // The stream need not set errno; EIO keeps the exception from carrying 0, which means
        // success.
        throw_file_error(errno != 0 ? errno : EIO, "cannot open", path);
    }
    constexpr std::size_t PIECE = 64 * 1024;
    std::array<char, PIECE> piece;
    for (std::size_t at = 0; at < bytes.size();) {
        // For 150000 bytes the pieces are 65536, 65536 and 18928.
        const std::size_t want = std::min(PIECE, bytes.size() - at);
        in.read(piece.data(), static_cast<std::streamsize>(want));
        if (static_cast<std::size_t>(in.gcount()) != want) return false;  // shorter by now
        if (bytes.substr(at, want) != std::string_view(piece.data(), want)) return false;
        at += want;
    }
    // Longer by now.
    return in.peek() == std::ifstream::traits_type::eof();
}

}  // namespace kiv::files

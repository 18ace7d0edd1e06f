#include "vault/merge/conflict_copies.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "vault/atomic_file.h"
#include "vault/crypto.h"
#include "vault/vault_file.h"

namespace kiv::merge {

namespace fs = std::filesystem;

namespace {

// Vault files are far smaller; a larger file is no copy worth reading.
constexpr std::uintmax_t MAX_COPY_SIZE = 64ull * 1024 * 1024;

bool starts_with(const fs::path::string_type& s, const fs::path::string_type& start) {
    return s.size() >= start.size() && s.compare(0, start.size(), start) == 0;
}

bool ends_with(const fs::path::string_type& s, const fs::path::string_type& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// The SHA-256 of the bytes in lower-case hex.
std::string digest_of(std::string_view bytes) {
    static constexpr char HEX[] = "0123456789abcdef";
    std::string out;
    for (const unsigned char byte : crypto::sha256(bytes)) {
        out.push_back(HEX[byte >> 4]);
        out.push_back(HEX[byte & 0x0f]);
    }
    return out;
}

// The file's digest when it reads as a vault file; nothing otherwise.
std::optional<std::string> vault_digest(const fs::path& file) {
    try {
        std::error_code ec;
        const std::uintmax_t size = fs::file_size(file, ec);
        if (ec || size > MAX_COPY_SIZE) return std::nullopt;
        const std::string bytes = files::read_all(file);
        const Json raw = vault::parse_vault_bytes(bytes);
        if (!vault::is_structurally_complete(raw)) return std::nullopt;
        const auto format = vault::format_of(raw);
        if (!format || *format < 2) return std::nullopt;
        return digest_of(bytes);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

bool is_conflict_copy_name(const fs::path& vault_name, const fs::path& name) {
    const fs::path vault = vault_name.filename();
    const fs::path::string_type file = name.filename().native();
    const fs::path::string_type stem = vault.stem().native();
    const fs::path::string_type extension = vault.extension().native();
    if (stem.empty() || file == vault.native()) return false;
    // The temporary file of a write (its name is the vault's with ".tmp" after it) has the shape
    // of a copy when the vault file has no extension.
    fs::path temporary = vault;
    temporary += ".tmp";
    if (file == temporary.native()) return false;
    return file.size() > stem.size() + extension.size() && starts_with(file, stem) &&
           ends_with(file, extension);
}

std::vector<ConflictCopy> find_conflict_copies(const fs::path& vault_file) {
    std::vector<ConflictCopy> found;
    const fs::path folder = vault_file.has_parent_path() ? vault_file.parent_path() : fs::path(".");
    const fs::path vault_name = vault_file.filename();
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::path& file = it->path();
        if (!is_conflict_copy_name(vault_name, file.filename())) continue;
        std::error_code type_ec;
        if (!it->is_regular_file(type_ec) || type_ec) continue;
        if (std::optional<std::string> digest = vault_digest(file)) {
            found.push_back({file, std::move(*digest)});
        }
    }
    std::sort(found.begin(), found.end(),
              [](const ConflictCopy& a, const ConflictCopy& b) { return a.path < b.path; });
    return found;
}

}  // namespace kiv::merge

#include "vault/merge/conflict_copies.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "base/text.h"
#include "vault/crypto/crypto.h"
#include "vault/files/atomic_file.h"
#include "vault/files/path_text.h"
#include "vault/model/vault_file.h"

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
    return ConflictCopyFinder().find(vault_file);
}

std::vector<ConflictCopy> ConflictCopyFinder::find(const fs::path& vault_file) {
    std::vector<ConflictCopy> found;
    std::map<fs::path, Looked> looked;
    const fs::path folder = vault_file.has_parent_path() ? vault_file.parent_path() : fs::path(".");
    const fs::path vault_name = vault_file.filename();
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::path& file = it->path();
        if (!is_conflict_copy_name(vault_name, file.filename())) continue;
        std::error_code type_ec;
        if (!it->is_regular_file(type_ec) || type_ec) continue;
        std::error_code stamp_ec;
        const std::uintmax_t size = fs::file_size(file, stamp_ec);
        if (stamp_ec) continue;
        const fs::file_time_type modified = fs::last_write_time(file, stamp_ec);
        if (stamp_ec) continue;
        const auto before = looked_.find(file);
        Looked now = before != looked_.end() && before->second.size == size &&
                             before->second.modified == modified
                         ? std::move(before->second)
                         : Looked{size, modified, vault_digest(file)};
        if (now.digest) found.push_back({file, *now.digest});
        looked.emplace(file, std::move(now));
    }
    // Only the files there now: one that comes back under an old name is read anew.
    looked_ = std::move(looked);
    std::sort(found.begin(), found.end(),
              [](const ConflictCopy& a, const ConflictCopy& b) { return a.path < b.path; });
    return found;
}

namespace {

// Characters that a name shown in a message loses: C0 and C1 controls (line breaks among them),
// the line and paragraph separators, and the format characters (Unicode's Cf: zero-width
// characters, direction marks, embeddings, overrides and isolates, tags, the byte order mark...).
bool hidden_in_names(char32_t cp) {
    struct Range {
        char32_t first;
        char32_t last;
    };
    static constexpr Range RANGES[] = {
        {0x0000, 0x001F},   {0x007F, 0x009F},   {0x00AD, 0x00AD},   {0x0600, 0x0605},
        {0x061C, 0x061C},   {0x06DD, 0x06DD},   {0x070F, 0x070F},   {0x0890, 0x0891},
        {0x08E2, 0x08E2},   {0x180E, 0x180E},   {0x200B, 0x200F},   {0x2028, 0x202E},
        {0x2060, 0x2064},   {0x2066, 0x206F},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},
        {0x110BD, 0x110BD}, {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3},
        {0x1D173, 0x1D17A}, {0xE0001, 0xE0001}, {0xE0020, 0xE007F},
    };
    for (const Range& r : RANGES) {
        if (cp < r.first) return false;
        if (cp <= r.last) return true;
    }
    return false;
}

}  // namespace

std::string display_name(const fs::path& file) {
    const std::string name = files::utf8_of(file.filename());
    std::u32string shown;
    for (std::size_t i = 0; i < name.size();) {
        const char32_t cp = text::decode_one(name, i);
        if (!hidden_in_names(cp)) shown.push_back(cp);
    }
    if (shown.size() > DISPLAY_NAME_MAX) {
        const std::size_t head = DISPLAY_NAME_MAX / 2;
        const std::size_t tail = DISPLAY_NAME_MAX - head - 1;
        shown = shown.substr(0, head) + U'\u2026' + shown.substr(shown.size() - tail);
    }
    return text::from_u32(shown);
}

}  // namespace kiv::merge

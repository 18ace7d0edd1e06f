#pragma once

// The vault file as JSON: building the format-2 object written to disk, and reading what any
// version wrote (format 1 without data key, format 2 with wrapped data keys).

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "vault/model/json_text.h"

namespace kiv::vault {

inline constexpr long long CURRENT_FORMAT = 2;

// A member that is there but cannot be used: wrong JSON type or undecodable Base64.
struct VaultFileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The members of a format-2 file; salts as raw bytes. Empty recovery members mean no code.
struct Format2Fields {
    std::string salt;
    std::string master_hash;
    std::string recovery_salt;
    std::string recovery_hash;
    std::string wrapped_dek_master;
    std::string wrapped_dek_recovery;
    std::string entries;
    // Tokens under the data keys this vault had before (newest first), each telling that the data
    // key was replaced: written only by a vault whose data key was ever replaced.
    std::vector<std::string> key_changes;
};

// The member of the key change tokens, between the wrappings and the entries.
inline constexpr const char* KEY_CHANGES_MEMBER = "key_changes";

// The eight members in their fixed order, and KEY_CHANGES_MEMBER before "entries" when there are
// key change tokens; salts as standard Base64 ("" for no recovery salt).
Json build_format2(const Format2Fields& fields);
// The file's bytes: one line, ", " and ": " separators, UTF-8 unescaped.
std::string format2_bytes(const Format2Fields& fields);

// Parses the file's bytes as UTF-8 JSON, ignoring a leading byte-order mark. Throws
// json_text::ParseError.
Json parse_vault_bytes(std::string_view bytes);

// The whole-number reading of a JSON value: integers as they are, other numbers truncated toward
// zero, texts holding a decimal whole number (blanks around it allowed). Nothing otherwise.
std::optional<long long> whole_number(const Json& value);

// The file's format: 1 when `format` is absent; nothing for a non-object or an unconvertible
// `format`.
std::optional<long long> format_of(const Json& raw);

// Presence of every member the format needs (values are not looked at).
bool is_structurally_complete(const Json& raw);

// A text member; "" when absent. Throws VaultFileError when present with another type.
std::string text_member(const Json& raw, std::string_view key);

// The key change tokens of a vault file: the texts of its KEY_CHANGES_MEMBER list (anything else
// in it skipped; nothing for a missing member or one of another type), at most `limit` of them.
std::vector<std::string> key_change_tokens(const Json& raw, std::size_t limit);

// Standard Base64 decoding of a salt. Throws VaultFileError when the text is not Base64.
std::string decode_salt(std::string_view text);

}  // namespace kiv::vault

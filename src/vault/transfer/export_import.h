#pragma once

// Export of the entry list (encrypted under a password of its own, or plain JSON) and import of
// such files or of any JSON list of entry records, with the duplicate rule and its policies.
// PasswordStore wraps these: its export methods pass its entries, its import methods its lists,
// and it saves after apply_import.

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "vault/crypto/secret.h"
#include "vault/model/entry.h"
#include "vault/model/json_text.h"

namespace kiv {

inline constexpr std::string_view EXPORT_FORMAT_TAG = "kiv_export_v1";

// Import files larger than this are refused before they are read. The bound is on memory, not
// on what an export may hold: an import holds the file's text and then its entries as JSON values
// (one and a half to four times the text) at once, so the file's size bounds the memory it takes.
// An export takes about 200 bytes per entry plus its note, so a plain export of 100,000 entries
// with notes of 1 KB each is about 115 MB, and one of a million short entries about 220 MB: every
// export of a vault a person keeps comes back in, with room for vaults many times larger, while a
// file of gigabytes is refused instead of exhausting the machine's memory.
inline constexpr std::uintmax_t MAX_IMPORT_FILE_BYTES = std::uintmax_t{1} << 30;  // 1 GiB

inline constexpr std::string_view MSG_IMPORT_WRONG_PASSWORD =
    "パスワードが違うか、ファイルが壊れています";
inline constexpr std::string_view MSG_IMPORT_UNSUPPORTED = "対応していない形式のファイルです";

// An import that cannot go on; what() is the message shown to the user.
struct ImportError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What an import does with an entry whose site and user (see export_import::dup_key) an entry of
// the vault already has: leaves it out, puts it in that entry's place, or adds it beside it.
enum class DuplicateChoice { skip, overwrite, keep_both };
// The choice as the duplicate dialog names it: "overwrite", "both"; any other text skips.
DuplicateChoice duplicate_choice_from_text(std::string_view text);

// What an import did with the entries it was given.
struct ImportCounts {
    int added = 0;
    int skipped = 0;
    int overwritten = 0;

    bool operator==(const ImportCounts&) const = default;
};

// True when the file parses as a JSON object whose `format` is EXPORT_FORMAT_TAG; false on every
// other value and on every failure.
bool is_encrypted_export_file(const std::filesystem::path& path);

namespace export_import {

using DupKey = std::pair<std::string, std::string>;
struct DupKeyHash {
    std::size_t operator()(const DupKey& key) const noexcept {
        const std::size_t site = std::hash<std::string>{}(key.first);
        return site ^ (std::hash<std::string>{}(key.second) + 0x9e3779b97f4a7c15ULL + (site << 6) +
                       (site >> 2));
    }
};
// Duplicate key -> position of an entry.
using DupKeyIndex = std::unordered_map<DupKey, std::size_t, DupKeyHash>;
using Duplicates = std::vector<std::pair<Json, std::size_t>>;

// The encrypted export: {"format", "salt", "data"} on one line, with a fresh salt.
std::string encrypted_export_bytes(const EntryList& entries, std::string_view password);
// The plain export: two-space indent, CR LF, no final line break, "[]" for none.
std::string plain_export_bytes(const EntryList& entries);
// Puts the bytes at `path` through a new owner-only file beside it, which then replaces the file
// there in one step (files::write_atomic_beside): on failure an earlier export stays whole and
// nothing is left beside it. Errors are thrown.
void write_export_file(const std::filesystem::path& path, std::string_view bytes);

// The entry list of an import file. Throws ImportError with the two fixed messages, a size or
// element message, or the reader's own error (std::system_error, json_text::ParseError).
Json parse_import_file(const std::filesystem::path& path, const std::optional<Secret>& password);
// The same for text already read.
Json parse_import_text(std::string_view text, const std::optional<Secret>& password);

// Refuses (ImportError) a list with an element that is not an object, or whose `site`, `user` or
// `category` is present, not null and not text.
void validate_import_list(const Json& imported);

// (site, user), each trimmed (U+3000 included) and lower-cased; absent or null as "".
DupKey dup_key(const Json& e);
DupKey dup_key(const Entry& e);
// Duplicate key -> position of the last existing entry with it.
DupKeyIndex index_by_dup_key(const EntryList& entries);
// (imported entry, position of the existing entry it duplicates), in import order.
Duplicates find_duplicates(const EntryList& entries, const Json& imported);

// The members of one imported record that its file carries, by name. A file of another program
// carries only some of an entry's members (a browser's CSV has no two-step key and no category):
// an overwrite from it puts these in the existing entry and keeps the others. A set of bits over
// the members of the three field sets and the two-step key, so that one per record of a large
// file costs a word.
class CarriedMembers {
public:
    CarriedMembers() = default;
    CarriedMembers(std::initializer_list<std::string_view> names);
    // Throws std::invalid_argument for a member of no field set.
    void add(std::string_view name);
    bool contains(std::string_view name) const;
    bool empty() const { return bits_ == 0; }
    // The members in the set, in a fixed order.
    std::vector<std::string_view> names() const;
    friend bool operator==(const CarriedMembers&, const CarriedMembers&) = default;

private:
    std::uint32_t bits_ = 0;
};

// The existing entry overwritten by an imported record that carries only `carried`: each carried
// member the record has takes the record's value, in its place (or, new to the entry, just before
// `updated`); every other member stays as it was: the two-step key, the category, members of the
// entry's own kind, members this program does not know. `updated` takes the record's value only
// when a carried member changed value, since the password check-up reads it as the password's
// age; otherwise the entry stays exactly as it was.
Entry overwritten_entry(const Entry& existing, const Entry& imported,
                        const CarriedMembers& carried);

// Takes the imported entries into the lists with the choice for duplicates:
// missing (or null or empty) categories become the fallback category, unknown category keys
// become new categories. An overwrite replaces the existing entry whole, or, when `carried` is
// given (one list per imported entry, for a file of another program), only the members that
// entry carries (overwritten_entry). Validates first; on any exception the lists are unchanged.
// Neither migrates nor saves.
ImportCounts apply_import(EntryList& entries, Json& categories, const Json& imported,
                          DuplicateChoice on_duplicate);
// The same with `added_categories` appended to the category list first (on any exception the
// lists are unchanged).
ImportCounts apply_import(EntryList& entries, Json& categories, const Json& imported,
                          DuplicateChoice on_duplicate, const Json& added_categories,
                          const std::vector<CarriedMembers>& carried = {});

}  // namespace export_import
}  // namespace kiv

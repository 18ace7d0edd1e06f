#pragma once

// The payload of a vault file: the decrypted {"entries", "categories", "version"} document. Reads
// it into an entry list and a category list with the checks and repairs of a load (categories
// made whole, entries of unknown categories moved to the fallback one), writes it back as text,
// and decrypts a vault file's entries token into it.

#include <optional>
#include <string>

#include "vault/crypto/fernet.h"
#include "vault/merge/version_history.h"
#include "vault/model/entry.h"
#include "vault/model/json_text.h"

namespace kiv::payload {

// The lists of a parsed payload, checked (VaultFileError names what is wrong; `raw` is wiped on
// every way out). `categories` is left null when the payload brings none: the defaults then.
void read(Json raw, EntryList& entries, Json& categories);
void read(DocumentWithRecords raw, EntryList& entries, Json& categories);

// Every category gets its icon, colour, label and a key of its own; an empty list becomes the
// defaults. Throws VaultFileError for a list that is not one of objects.
void normalize_categories(Json& categories);
// Entries whose category is not among `categories` move to the fallback category.
void migrate_entry_categories(EntryList& entries, const Json& categories);

// The payload's text, with `version` after the contents when given. Serialised piece by piece:
// no second copy of the decrypted records is made.
std::string text(const EntryList& entries, const Json& categories,
                 const merge::VersionInfo* version);

// The Base64-decoded entries token of a vault file. Nothing when the member is absent, empty or
// not text (the loader tells those apart) or when it is not Base64 (decrypting refuses it then).
std::optional<std::string> decoded_entries_token(const Json& raw);

// Decrypts and loads the contents of a vault file's members with `fernet`, as an unlock does,
// with the version they are (read from the payload, or named after the contents of a file
// written before versions were kept). Throws InvalidToken when they are not under its key, and
// what loading throws.
void load_contents(const Json& raw, const Fernet& fernet, EntryList& entries, Json& categories,
                   merge::VersionInfo* version = nullptr);
// The same with the entries token already Base64-decoded (nothing when it is not Base64).
void load_contents(const Json& raw, const std::optional<std::string>& token, const Fernet& fernet,
                   EntryList& entries, Json& categories, merge::VersionInfo* version = nullptr);

}  // namespace kiv::payload

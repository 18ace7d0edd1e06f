#pragma once

// Bitwarden's JSON export. Only the unencrypted one can be read: an encrypted export holds its
// items under a key this program never sees.

#include <chrono>

#include "vault/import_formats/foreign_import.h"
#include "vault/model/json_text.h"

namespace kiv::import_formats {

inline constexpr std::string_view MSG_BITWARDEN_ENCRYPTED =
    "暗号化された Bitwarden のエクスポートは読み込めません。Bitwarden "
    "で形式に「.json」（暗号化なし）"
    "を選んでエクスポートし直してください。";

// The line above the hidden custom fields (type 1), which go last in the note. It is longer than
// the list's one-line view of a note (note_preview), so that view ends before their values.
inline constexpr std::string_view HIDDEN_FIELDS_HEADING =
    "非表示のカスタムフィールド（Bitwarden で非表示だった項目。一覧のメモ欄には表示されません）:";

// True for a JSON object with a list of `items`; throws ImportError (MSG_BITWARDEN_ENCRYPTED)
// for an export marked `encrypted`.
bool is_bitwarden_document(const Json& document);

// Logins (type 1), secure notes (2) and identities (4) become standard records, cards (3) card
// records; an item of another kind or shape is skipped with its 1-based number. Custom fields
// go into the note as "name: value" lines, the hidden ones last below HIDDEN_FIELDS_HEADING.
ForeignImport map_bitwarden_json(const Json& document, std::chrono::system_clock::time_point now);

}  // namespace kiv::import_formats

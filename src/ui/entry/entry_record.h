#pragma once

// Between the entry dialog's field values and the entry record: the values an existing entry
// opens with (with the fallbacks for records that lack the members of their set), and the record
// a save builds, or the warning that a required field is missing.

#include <QString>
#include <optional>
#include <string>

#include "ui/entry/entry_fields.h"
#include "vault/model/entry.h"
#include "vault/model/json_text.h"

namespace kiv::ui::entry {

// The values the set `mode` shows for `entry`; an absent member reads as "".
FieldValues values_from_entry(const std::string& mode, const Entry& entry);

struct BuiltRecord {
    std::optional<Json> record;  // set when every required field was given
    QString warning;             // the "入力エラー" text otherwise
};

// The record for category `cat_key` from the values of its set and the note. Texts are trimmed,
// except the standard set's password, which is stored exactly as typed. A login's two-step key
// is stored as its otpauth URI, and only when one was typed; a key that cannot be read gives
// the warning "2段階認証の鍵を読み取れません".
BuiltRecord build_entry_record(const std::string& cat_key, const FieldValues& values,
                               const QString& note);

// Overwrites the texts of a record's members before it is dropped.
void wipe_record(Json& record);

}  // namespace kiv::ui::entry

#pragma once

// The entry dialog's vocabulary: the three field sets (`std`, `card`, `bank`) with their labels
// and field keys, the note label of each set, the set a category key shows, the carrying of typed
// values from one set to another, the translation of field keys to entry-record keys, and the
// snapshot that tells whether anything was changed. No widgets here.

#include <QString>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kiv::ui::entry {

// Names of the field sets (the dialog's `field_mode`).
inline constexpr const char* STD = "std";
inline constexpr const char* CARD = "card";
inline constexpr const char* BANK = "bank";

// The field key (and record member) of a login's two-step key.
inline constexpr const char* TOTP = "totp";

// Values of one field set: field key -> text exactly as typed.
using FieldValues = std::map<std::string, QString>;

struct FieldSpec {
    const char* key;
    QString label;
    bool masked;  // shown as "●" with the "👁" and "コピー" buttons
};

// The set a category key shows: "card" and "bank" their own, every other key the standard set.
std::string field_mode_for(std::string_view cat_key);

// The fields of a set, top to bottom.
const std::vector<FieldSpec>& field_specs(const std::string& mode);

// The label above the note box while `mode` is on screen.
QString note_label_for(const std::string& mode);

// The entry-record key of a field key (`expiry` -> `expiry_mm_yy`, `holder` -> `cardholder`,
// `bank_type` -> `bank_deposit_type`; every other key is the same).
std::string record_key(std::string_view field_key);

// Values for the set `to` carried over from the values of the set `from` (two different sets);
// fields of `to` that nothing is carried into are absent.
FieldValues cross_map_fields(const std::string& from, const FieldValues& from_values,
                             const std::string& to);

// White space at both ends removed, as the vault's text helpers define white space (U+3000
// included). Works on the QString itself, so typed secrets are not copied into other buffers.
QString trimmed(const QString& text);
bool is_blank(const QString& text);
// True when at least one value is non-blank after trimming.
bool any_non_blank(const FieldValues& values);

// What the unsaved-changes check compares: the trimmed note and the values (untrimmed) of every
// set that holds something non-blank.
struct DirtySnapshot {
    QString note;
    std::map<std::string, FieldValues> fields;

    bool operator==(const DirtySnapshot& other) const = default;
};

// Overwrites the text of every value with zeros before dropping it (the caller makes sure no
// widget still shares the buffers).
void wipe_values(FieldValues& values);

}  // namespace kiv::ui::entry

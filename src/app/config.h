#pragma once

// The settings file (paths().CONFIG_FILE): one JSON object holding the vault path, the two
// delays and whether the windows stay out of screen captures. Reading never fails and never creates
// anything; writing merges keys into the file and reports failure as an exception carrying the
// system's reason.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "vault/import_formats/foreign_import.h"
#include "vault/model/json_text.h"

namespace kiv::app {

inline constexpr int DEFAULT_AUTO_LOCK_MINUTES = 10;
inline constexpr int DEFAULT_CLIPBOARD_CLEAR_SECONDS = 60;

// The settings object; an empty object when the file is missing, unreadable, not JSON or not an
// object. A UTF-8 byte-order mark in front is ignored. A number that cannot be read (beyond the
// range of a double, NaN, Infinity) spoils only its own key: the value is kept as written (see
// json_text::raw_number), reads as no number and is written back as it stands.
Json _load_config();

// Creates CONFIG_DIR (with parents) when missing and merges the members of `patch` (an object)
// into the settings: keys already present keep their place, new keys go after them, every other
// key stays. The file is replaced atomically (temporary file, then rename), so a failed write
// leaves the previous settings in place. Throws std::system_error (or std::runtime_error when
// the settings cannot be serialised) naming the cause.
void _save_config(const Json& patch);

// `data_file` when it is non-empty text; nothing when absent, null, "" or not text. The path is
// read in the system's own form ("/" is read as "\" on Windows) and written as given (the
// program's paths are in that form already).
std::optional<std::filesystem::path> load_saved_data_file_path();
void save_data_file_path(const std::filesystem::path& path);

// Whole numbers 0 or more. A JSON number is truncated toward zero, text holding a decimal whole
// number is accepted, anything else (including true/false and a number that cannot be read)
// gives the default; negative values
// read as 0 and values beyond the int range as its maximum.
int load_auto_lock_minutes();
int load_clipboard_clear_seconds();

// Negative values are written as 0.
void save_auto_lock_minutes(int minutes);
void save_clipboard_clear_seconds(int seconds);

// Whether the program's windows are kept out of screen captures and screen sharing
// (`hide_from_screen_capture`): on unless the file holds false; anything but true or false reads
// as the default.
inline constexpr bool DEFAULT_HIDE_FROM_SCREEN_CAPTURE = true;
bool load_hide_from_screen_capture();
void save_hide_from_screen_capture(bool hidden);

// Where the columns of a CSV of no known source went when one with the same header (its cells as
// written, in order) was last imported: `csv_columns`, one member per header, named by the
// SHA-256 of the header's cells in lower-case hex (a header may be a login taken for one: its text
// is never written). Column numbers beyond the header, or anything that cannot be read, count as
// not assigned; nothing when that header was never saved. Members that earlier versions named by
// the header's text are read, and dropped when the columns are saved next. Saving keeps the
// MAX_SAVED_CSV_HEADERS headers used last.
inline constexpr std::size_t MAX_SAVED_CSV_HEADERS = 20;
std::optional<import_formats::ColumnAssignment> load_csv_columns(
    const std::vector<std::string>& header);
void save_csv_columns(const std::vector<std::string>& header,
                      const import_formats::ColumnAssignment& columns);

// Conflict copies of the vault file (sync clients' copies beside it) the user chose not to take
// in, each as it was then: its path (written as save_data_file_path writes a path, read in the
// system's own form) and the SHA-256 of its bytes in lower-case hex, so that a new copy the sync
// client puts under the same name is offered again. `declined_conflict_copies` is a list of
// {"path", "sha256"} objects; anything else in it is skipped. Adding one already listed does
// nothing; the MAX_DECLINED_CONFLICT_COPIES added last are kept.
struct DeclinedConflictCopy {
    std::filesystem::path path;
    std::string sha256;
    bool operator==(const DeclinedConflictCopy&) const = default;
};
inline constexpr std::size_t MAX_DECLINED_CONFLICT_COPIES = 50;
std::vector<DeclinedConflictCopy> load_declined_conflict_copies();
void add_declined_conflict_copy(const DeclinedConflictCopy& copy);

// The reading rule above for one settings value (exposed for the readers and their tests).
int _whole_number_setting(const Json& value, int default_value);

}  // namespace kiv::app

// PasswordStore: exports and imports of its entries (the rules live in export_import.cpp and the
// CSV writer; the store passes its lists and saves after an import).

#include "vault/files/path_text.h"
#include "vault/import_formats/csv_writer.h"
#include "vault/store/password_store.h"
#include "vault/store/scrub_on_exit.h"

namespace kiv {

void PasswordStore::export_json(const std::string& path, std::string_view password) const {
    // The lock check comes before the entries are touched, here and in the other two exports.
    _require_unlocked();
    export_import::write_export_file(files::path_from_utf8(path),
                                     export_import::encrypted_export_bytes(entries_, password));
}

void PasswordStore::export_json_plain(const std::string& path) const {
    _require_unlocked();
    std::string bytes = export_import::plain_export_bytes(entries_);
    // The text holds the entries unencrypted. Declared after the string, the scrubber is destroyed
    // before it, so the wipe also runs when the write throws.
    ScrubOnExit scrub(bytes);
    export_import::write_export_file(files::path_from_utf8(path), bytes);
}

// Uses none of the store's lists and makes no lock check: it only parses, and apply_import is what
// changes the store.
Json PasswordStore::parse_import_file(const std::string& path,
                                      const std::optional<Secret>& password) const {
    return export_import::parse_import_file(files::path_from_utf8(path), password);
}

std::pair<std::string, std::string> PasswordStore::_dup_key(const Json& e) {
    return export_import::dup_key(e);
}

std::vector<std::pair<Json, std::size_t>> PasswordStore::find_duplicates(
    const Json& imported) const {
    return export_import::find_duplicates(entries_, imported);
}

// Forwards an empty category array, so this form brings in no new categories.
ImportCounts PasswordStore::apply_import(const Json& imported, DuplicateChoice on_duplicate) {
    return apply_import(imported, on_duplicate, Json::array());
}

ImportCounts PasswordStore::apply_import(
    const Json& imported, DuplicateChoice on_duplicate, const Json& new_categories,
    const std::vector<export_import::CarriedMembers>& carried) {
    ImportCounts counts;
    // The order matters: entries are merged first, then those with an unknown category are moved,
    // and the save comes last so that it writes the finished lists. The lambda fills the counts by
    // reference, and they are returned only once the whole step has gone through.
    _all_or_nothing([&] {
        counts = export_import::apply_import(entries_, categories_, imported, on_duplicate,
                                             new_categories, carried);
        _migrate_entry_categories();
        _save_changes();
    });
    return counts;
}

std::size_t PasswordStore::export_csv(const std::string& path) const {
    _require_unlocked();
    import_formats::CsvExport csv = import_formats::csv_export_bytes(entries_);
    ScrubOnExit scrub(csv.bytes);
    export_import::write_export_file(files::path_from_utf8(path), csv.bytes);
    // Entries the CSV writer did not take are reported as a number, after the write call has
    // returned.
    return csv.left_out;
}

}  // namespace kiv

#include "vault/import_formats/csv_writer.h"

namespace kiv::import_formats {

CsvExport csv_export_bytes(const EntryList& entries) {
    CsvExport out;
    out.left_out = entries.size();
    return out;
}

}  // namespace kiv::import_formats

#pragma once

// The mappers of the CSV sources: one per program, each reading a data row by its header's
// column names and making the entry record, plus the generic one that follows the user's
// column assignment.

#include <chrono>

#include "vault/import_formats/foreign_import.h"

namespace kiv::import_formats {

ForeignImport map_csv(const ForeignFile& file, const ColumnAssignment& columns,
                      std::chrono::system_clock::time_point now);

}  // namespace kiv::import_formats

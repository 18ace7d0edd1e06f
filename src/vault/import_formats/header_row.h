#pragma once

// Whether the first row of a CSV names its columns or is a login already (a file written without
// a header row), told from what its cells hold, and such a file read with its first row as a
// login: columns named 列1, 列2, … and guessed from what the rows hold.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "vault/import_formats/foreign_import.h"

namespace kiv::import_formats {

// What the question about the first row shows instead of a cell that may be a password.
inline constexpr std::string_view MASKED_CELL = "●●●●●●";

// True when the row looks like a login rather than the names of columns: a cell holds a web
// address ("https://…", "www.…") or an e-mail address, or, with no cell a column name of a known
// source or of guess_columns, a cell looks like a password (letters, digits and signs together)
// or is a number or a date. A row of a known source's columns never does.
bool looks_like_data_row(const std::vector<std::string>& row);

// The file's first row becomes a login like the others: the header is 列1, 列2, … (as many as
// the first row has cells), the source a CSV of no known source.
void read_first_row_as_data(ForeignFile& file);

// Where the columns of a file read with its first row as a login probably go, from what the rows
// hold: the password where cells look like passwords, the user where they are e-mail addresses
// (else the column just before the password), サービス名・URL where they are web addresses (else
// the first column left).
ColumnAssignment guess_columns_from_rows(const ForeignFile& file);

// The first `max_cells` cells of the first row as the question about it shows them: each cell of
// a column where a cell looks like a password, or that may be one itself, as MASKED_CELL; long
// cells shortened.
std::vector<std::string> first_row_shown(const ForeignFile& file, std::size_t max_cells);

}  // namespace kiv::import_formats

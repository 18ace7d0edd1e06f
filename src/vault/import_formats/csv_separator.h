#pragma once

// Which character separates the fields of a CSV: a comma, a tab (Excel's "Unicode テキスト", a
// tab-separated file) or a semicolon (spreadsheets where the comma is the decimal sign).

#include <string_view>

namespace kiv::import_formats {

// The one of ',', '\t' and ';' that the first line of `text` (its header row) holds most of
// outside double quotes; a line break inside quotes does not end that line. A tie goes to the
// comma, then the tab; ',' when the line holds none of them.
char separator_of(std::string_view text);

}  // namespace kiv::import_formats

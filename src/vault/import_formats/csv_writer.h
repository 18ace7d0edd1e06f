#pragma once

// The CSV export that browsers and other password managers read: a header
// "name,url,username,password,note" and one row per login, UTF-8 without a byte-order mark,
// CR LF line ends, fields quoted when they hold a comma, a quote, a line break or blanks at an
// end (quotes doubled). Cards and bank accounts have no place in that layout and are left out.

#include <cstddef>
#include <string>

#include "vault/model/entry.h"

namespace kiv::import_formats {

struct CsvExport {
    std::string bytes;         // wiped by the caller after writing
    std::size_t left_out = 0;  // cards and bank accounts not written
};

CsvExport csv_export_bytes(const EntryList& entries);

}  // namespace kiv::import_formats

#pragma once

// CSV as RFC 4180 writes it: fields separated by commas, records by CR LF or LF (a lone CR ends a
// record as well), fields in double quotes may hold commas, line breaks and doubled quotes. What
// spreadsheets write beyond that is read as they mean it: a quote inside an unquoted field is
// kept as it stands, text after a closing quote is added to the field. Blank lines (empty, or
// nothing but spaces and tabs) are skipped. Fields keep their bytes as written: a line break
// inside quotes stays CR LF, LF or CR.
//
// A record that cannot be read is left out and reported with the line it began on: one with more
// than MAX_CSV_FIELDS fields, or a quoted field still open at the end of the text (reading ends
// there, and each non-blank line the open field took is reported as well, with the line the
// quote was opened on). The reader never fails as a whole; its work is linear in the length of the
// text.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kiv::import_formats {

inline constexpr std::size_t MAX_CSV_FIELDS = 512;

// A row the import could not take, with the 1-based line it began on and why (shown to the user).
struct RowProblem {
    std::size_t line = 0;
    std::string reason;
};

struct CsvRecord {
    std::size_t line = 0;  // 1-based line of the text on which the record begins
    std::vector<std::string> fields;
};

// Every record of a text in order, the header row included. The fields hold passwords in the
// clear: the table wipes them when it goes.
class CsvTable {
public:
    CsvTable() = default;
    CsvTable(CsvTable&&) noexcept = default;
    CsvTable& operator=(CsvTable&&) noexcept;
    CsvTable(const CsvTable&) = delete;
    CsvTable& operator=(const CsvTable&) = delete;
    ~CsvTable();

    std::vector<CsvRecord> records;
    std::vector<RowProblem> problems;
};

// `text` is UTF-8 without a byte-order mark (decode_text gives that). `separator` stands where
// this page says comma: ',', or '\t' or ';' (csv_separator.h tells which a file uses).
CsvTable read_csv(std::string_view text, char separator = ',');

}  // namespace kiv::import_formats

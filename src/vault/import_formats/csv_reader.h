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
//
// CsvReader hands the records out one at a time, as views into the text: a large file is read
// without a copy of its cells. read_csv keeps them all as strings of their own.

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vault/model/wipe.h"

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

// One record as CsvReader hands it out. Its fields are views into the text, or into the reader's
// own wiped scratch text where the text does not hold a field as it reads (doubled quotes, text
// after a closing quote); they are valid until the next record is read.
struct CsvRecordView {
    std::size_t line = 0;  // 1-based line of the text on which the record begins
    std::span<const std::string_view> fields;
};

// The records of a text in order, one at a time. `text` must outlive the reader. `separator`
// stands where this page says comma: ',', or '\t' or ';' (csv_separator.h tells which a file
// uses).
class CsvReader {
public:
    explicit CsvReader(std::string_view text, char separator = ',')
        : text_(text), separator_(separator), field_ends_{separator, '\r', '\n'} {}
    CsvReader(const CsvReader&) = delete;
    CsvReader& operator=(const CsvReader&) = delete;
    ~CsvReader();

    // The next record; nothing at the end of the text. The records that cannot be read on the
    // way are appended to `problems`, in line order with the records handed out.
    std::optional<CsvRecordView> next(std::vector<RowProblem>& problems);

private:
    struct Span {
        std::size_t at = 0;  // in the text, or in the scratch text when `copied`
        std::size_t size = 0;
        bool quoted = false;
        bool copied = false;
    };

    void start_record();
    bool keeping() const { return field_count_ <= MAX_CSV_FIELDS; }
    bool read_field();
    void copy_out(Span& span);
    void append(std::string_view bytes);
    void report_lines_taken(std::size_t start, std::size_t opened_on,
                            std::vector<RowProblem>& problems) const;
    void skip_line_break();
    bool blank_record() const;
    std::string_view view_of(const Span& span) const;

    std::string_view text_;
    char separator_;
    std::array<char, 3> field_ends_;  // the separator and the line breaks
    std::size_t pos_ = 0;
    std::size_t line_ = 1;
    vault::WipedString scratch_;  // the fields of the current record the text cannot show
    std::vector<Span> spans_;
    std::vector<std::string_view> fields_;
    std::size_t field_count_ = 0;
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

// `text` is UTF-8 without a byte-order mark (decode_text gives that); `separator` as for
// CsvReader.
CsvTable read_csv(std::string_view text, char separator = ',');

}  // namespace kiv::import_formats

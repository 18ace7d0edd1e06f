#include "vault/import_formats/header_row.h"

#include <algorithm>
#include <optional>

#include "base/text.h"
#include "vault/import_formats/column_guess.h"
#include "vault/import_formats/source_recognition.h"

namespace kiv::import_formats {
namespace {

// Rows looked at when the columns are told apart by what they hold.
constexpr std::size_t ROWS_LOOKED_AT = 200;
// Code points of a cell the question shows, before "…".
constexpr std::size_t SHOWN_CELL_LENGTH = 24;

// The cell without the ASCII blanks around it, looked at in place: it may be a password.
std::string_view trimmed_cell(std::string_view cell) {
    const auto first = cell.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    return cell.substr(first, cell.find_last_not_of(" \t\r\n") - first + 1);
}

bool starts_with_ascii_case(std::string_view s, std::string_view start) {
    return s.size() >= start.size() && text::equals_ascii_case(s.substr(0, start.size()), start);
}

bool has_blank(std::string_view s) {
    return s.find_first_of(" \t\r\n") != std::string_view::npos;
}

bool is_web_address(std::string_view cell) {
    const std::string_view c = trimmed_cell(cell);
    if (has_blank(c)) return false;
    for (const std::string_view start : {"http://", "https://", "otpauth://", "www."}) {
        if (c.size() > start.size() && starts_with_ascii_case(c, start)) return true;
    }
    return false;
}

bool is_mail_address(std::string_view cell) {
    const std::string_view c = trimmed_cell(cell);
    const auto at = c.find('@');
    if (at == std::string_view::npos || at == 0 || has_blank(c)) return false;
    const std::string_view domain = c.substr(at + 1);
    const auto dot = domain.find('.');
    return domain.find('@') == std::string_view::npos && dot != std::string_view::npos && dot > 0 &&
           dot + 1 < domain.size();
}

struct CharacterKinds {
    bool letter = false;
    bool digit = false;
    bool sign = false;  // ASCII punctuation other than "_"
};

CharacterKinds kinds_of(std::string_view s) {
    CharacterKinds kinds;
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            kinds.letter = true;
        } else if (c >= '0' && c <= '9') {
            kinds.digit = true;
        } else if (c > ' ' && c < 0x7F && c != '_') {
            kinds.sign = true;
        }
    }
    return kinds;
}

// Letters, digits and signs together, without blanks: what a generated or a careful password
// looks like and a column name does not.
bool looks_like_password(std::string_view cell) {
    const std::string_view c = trimmed_cell(cell);
    if (c.size() < 6 || has_blank(c) || is_web_address(c) || is_mail_address(c)) return false;
    const CharacterKinds kinds = kinds_of(c);
    return kinds.letter && kinds.digit && kinds.sign;
}

// Letters and digits together without blanks: a password too weak to look like one may be this.
bool may_be_password(std::string_view cell) {
    const std::string_view c = trimmed_cell(cell);
    if (c.empty() || has_blank(c) || is_web_address(c) || is_mail_address(c)) return false;
    const CharacterKinds kinds = kinds_of(c);
    return looks_like_password(c) || (kinds.letter && kinds.digit);
}

// Digits with the signs of numbers, dates and times: "42", "2024-01-15 10:30", "3.5".
bool is_number_or_date(std::string_view cell) {
    const std::string_view c = trimmed_cell(cell);
    if (c.empty()) return false;
    bool digit = false;
    for (const char ch : c) {
        if (ch >= '0' && ch <= '9') {
            digit = true;
        } else if (std::string_view("-/:. +").find(ch) == std::string_view::npos) {
            return false;
        }
    }
    return digit;
}

// How many of the rows' cells in each column hold what.
struct ColumnCounts {
    std::vector<std::size_t> passwords;
    std::vector<std::size_t> mails;
    std::vector<std::size_t> addresses;
};

// The cells of the first ROWS_LOOKED_AT rows, the header row among them only when `with_header`.
ColumnCounts count_columns(const ForeignFile& file, std::size_t columns, bool with_header) {
    ColumnCounts counts{std::vector<std::size_t>(columns), std::vector<std::size_t>(columns),
                        std::vector<std::size_t>(columns)};
    CsvReader reader(std::string_view(file.text.data(), file.text.size()), file.separator);
    std::vector<RowProblem> problems;  // the mapping reports them
    std::size_t rows = 0;
    while (rows < ROWS_LOOKED_AT) {
        const std::optional<CsvRecordView> record = reader.next(problems);
        if (!record) break;
        if (record->line < file.header_line || (record->line == file.header_line && !with_header))
            continue;
        ++rows;
        const auto& fields = record->fields;
        for (std::size_t c = 0; c < std::min(columns, fields.size()); ++c) {
            counts.passwords[c] += looks_like_password(fields[c]) ? 1 : 0;
            counts.mails[c] += is_mail_address(fields[c]) ? 1 : 0;
            counts.addresses[c] += is_web_address(fields[c]) ? 1 : 0;
        }
    }
    return counts;
}

// The column not yet taken with the most cells of a kind, or nothing when none has any.
std::optional<std::size_t> most_of(const std::vector<std::size_t>& counts,
                                   const std::vector<bool>& taken) {
    std::optional<std::size_t> best;
    for (std::size_t c = 0; c < counts.size(); ++c) {
        if (!taken[c] && counts[c] > 0 && (!best || counts[c] > counts[*best])) best = c;
    }
    return best;
}

void take_column(std::optional<std::size_t>& slot, std::optional<std::size_t> column,
                 std::vector<bool>& taken) {
    if (slot || !column) return;
    slot = column;
    taken[*column] = true;
}

}  // namespace

bool looks_like_data_row(const std::vector<std::string>& row) {
    if (recognise_header(row) != Source::generic_csv) return false;
    bool data = false;   // a cell no header holds
    bool maybe = false;  // a cell a header seldom holds
    bool named = false;
    for (const std::string& cell : row) {
        if (trimmed_cell(cell).empty()) continue;
        if (is_web_address(cell) || is_mail_address(cell)) {
            data = true;
        } else if (looks_like_password(cell) || is_number_or_date(cell)) {
            maybe = true;
        } else if (is_column_name(cell) || is_source_column(cell)) {
            named = true;
        }
    }
    return data || (maybe && !named);
}

void read_first_row_as_data(ForeignFile& file) {
    const std::size_t width = file.header.size();  // the first row's cells
    for (std::string& cell : file.header)
        vault::wipe(cell);
    file.header.clear();
    for (std::size_t c = 0; c < width; ++c)
        file.header.push_back("列" + std::to_string(c + 1));
    file.header_line = 0;
    file.has_header_row = false;
    file.first_row_may_be_data = false;
    file.source = Source::generic_csv;
}

ColumnAssignment guess_columns_from_rows(const ForeignFile& file) {
    const std::size_t columns = file.header.size();
    const ColumnCounts counts = count_columns(file, columns, false);
    std::vector<bool> taken(columns, false);
    ColumnAssignment out;
    take_column(out.password, most_of(counts.passwords, taken), taken);
    take_column(out.user, most_of(counts.mails, taken), taken);
    take_column(out.site, most_of(counts.addresses, taken), taken);
    if (!out.user && out.password) {
        for (std::size_t c = *out.password; c-- > 0;) {
            if (!taken[c]) {
                take_column(out.user, c, taken);
                break;
            }
        }
    }
    const auto first_free = std::find(taken.begin(), taken.end(), false);
    if (first_free != taken.end())
        take_column(out.site, static_cast<std::size_t>(first_free - taken.begin()), taken);
    return out;
}

std::vector<std::string> first_row_shown(const ForeignFile& file, std::size_t max_cells) {
    std::vector<std::string> shown;
    const std::vector<std::string>& first = file.header;  // the first row, while it is asked about
    const std::size_t cells = std::min(first.size(), max_cells);
    const ColumnCounts counts = count_columns(file, cells, true);
    for (std::size_t c = 0; c < cells; ++c) {
        if (counts.passwords[c] > 0 || may_be_password(first[c])) {
            shown.emplace_back(MASKED_CELL);
            continue;
        }
        const std::string_view cell = trimmed_cell(first[c]);
        std::string text = text::first_code_points(cell, SHOWN_CELL_LENGTH);
        if (text.size() < cell.size()) text += "…";
        shown.push_back(std::move(text));
    }
    return shown;
}

}  // namespace kiv::import_formats

#include "vault/import_formats/csv_reader.h"

#include <algorithm>
#include <string>
#include <vector>

#include "vault/model/wipe.h"

namespace kiv::import_formats {

namespace {

// Line breaks in `s`: CR LF counts once, as does a lone CR or LF.
std::size_t count_line_breaks(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\n' || (s[i] == '\r' && (i + 1 == s.size() || s[i + 1] != '\n'))) ++n;
    }
    return n;
}

bool is_blank(std::string_view s) {
    return s.find_first_not_of(" \t") == std::string_view::npos;
}

std::string too_many_fields_reason() {
    return "列が多すぎます（1 行に " + std::to_string(MAX_CSV_FIELDS) + " 列まで）";
}

constexpr std::string_view OPEN_QUOTE_REASON =
    "引用符（\"）で始まる項目が閉じられないままファイルが終わっています";

std::string swallowed_line_reason(std::size_t opened_on) {
    return std::to_string(opened_on) +
           " 行目で開いたままの引用符（\"）の中に含まれてしまうため、読み込めません";
}

void wipe_records(std::vector<CsvRecord>& records) {
    for (CsvRecord& record : records) {
        for (std::string& field : record.fields)
            vault::wipe(field);
    }
    records.clear();
}

}  // namespace

CsvTable& CsvTable::operator=(CsvTable&& other) noexcept {
    if (this != &other) {
        wipe_records(records);
        records = std::move(other.records);
        problems = std::move(other.problems);
    }
    return *this;
}

CsvTable::~CsvTable() {
    wipe_records(records);
}

CsvReader::~CsvReader() {
    vault::wipe(scratch_);
}

std::optional<CsvRecordView> CsvReader::next(std::vector<RowProblem>& problems) {
    while (pos_ < text_.size()) {
        const std::size_t record_line = line_;
        const std::size_t record_start = pos_;
        start_record();
        bool closed = read_field();
        while (closed && pos_ < text_.size() && text_[pos_] == separator_) {
            ++pos_;
            closed = read_field();
        }
        if (!closed) {
            problems.push_back({record_line, std::string(OPEN_QUOTE_REASON)});
            report_lines_taken(record_start, record_line, problems);
            return std::nullopt;
        }
        skip_line_break();
        if (field_count_ > MAX_CSV_FIELDS) {
            problems.push_back({record_line, too_many_fields_reason()});
            continue;
        }
        if (blank_record()) continue;
        // The scratch text is complete: its views stay valid until the next record.
        fields_.clear();
        for (const Span& span : spans_)
            fields_.push_back(view_of(span));
        return CsvRecordView{record_line, fields_};
    }
    return std::nullopt;
}

void CsvReader::start_record() {
    scratch_.clear();
    spans_.clear();
    field_count_ = 0;
}

void CsvReader::append(std::string_view bytes) {
    if (keeping()) scratch_.append(bytes.data(), bytes.size());
}

// A field that the text does not hold as it reads goes on in the scratch text, from what of it
// has been read so far.
void CsvReader::copy_out(Span& span) {
    if (span.copied) return;
    const std::string_view so_far = text_.substr(span.at, span.size);
    span.copied = true;
    span.at = scratch_.size();
    append(so_far);
}

// Reads the field at pos_, leaving pos_ on the separator or line break after it or at the end.
// False when a quoted field is still open at the end of the text.
bool CsvReader::read_field() {
    ++field_count_;
    Span span{pos_, 0, false, false};
    if (pos_ < text_.size() && text_[pos_] == '"') {
        span.quoted = true;
        span.at = ++pos_;
        for (;;) {
            const std::size_t quote = text_.find('"', pos_);
            const std::string_view chunk = text_.substr(pos_, quote - pos_);
            line_ += count_line_breaks(chunk);
            if (quote == std::string_view::npos) {
                pos_ = text_.size();
                return false;
            }
            if (span.copied) {
                append(chunk);
            } else {
                span.size = quote - span.at;
            }
            pos_ = quote + 1;
            if (pos_ < text_.size() && text_[pos_] == '"') {
                copy_out(span);
                append("\"");
                ++pos_;
                continue;
            }
            break;
        }
    }
    // The whole of an unquoted field; after a closing quote, what a spreadsheet wrote after it.
    const std::size_t end = std::min(
        text_.find_first_of(std::string_view(field_ends_.data(), field_ends_.size()), pos_),
        text_.size());
    const std::string_view rest = text_.substr(pos_, end - pos_);
    pos_ = end;
    if (!span.quoted) {
        span.size = rest.size();
    } else if (!rest.empty()) {
        copy_out(span);
        append(rest);
    }
    if (keeping()) {
        if (span.copied) span.size = scratch_.size() - span.at;
        spans_.push_back(span);
    }
    return true;
}

// Each line after the first of a record whose quote never closed, blank ones left out: the rows
// the open field took in.
void CsvReader::report_lines_taken(std::size_t start, std::size_t opened_on,
                                   std::vector<RowProblem>& problems) const {
    std::size_t line = opened_on;
    std::size_t at = start;
    for (;;) {
        const std::size_t end = text_.find_first_of("\r\n", at);
        if (end == std::string_view::npos) return;
        at = end + (text_[end] == '\r' && end + 1 < text_.size() && text_[end + 1] == '\n' ? 2 : 1);
        ++line;
        const std::size_t next = std::min(text_.find_first_of("\r\n", at), text_.size());
        if (!is_blank(text_.substr(at, next - at)))
            problems.push_back({line, swallowed_line_reason(opened_on)});
    }
}

void CsvReader::skip_line_break() {
    if (pos_ >= text_.size()) return;
    if (text_[pos_] == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') ++pos_;
    ++pos_;
    ++line_;
}

// An empty line, or one of nothing but blanks: no record at all.
bool CsvReader::blank_record() const {
    return spans_.size() == 1 && !spans_[0].quoted && is_blank(view_of(spans_[0]));
}

std::string_view CsvReader::view_of(const Span& span) const {
    return span.copied ? std::string_view(scratch_).substr(span.at, span.size)
                       : text_.substr(span.at, span.size);
}

CsvTable read_csv(std::string_view text, char separator) {
    CsvTable table;
    CsvReader reader(text, separator);
    while (const std::optional<CsvRecordView> record = reader.next(table.problems)) {
        CsvRecord& kept = table.records.emplace_back();
        kept.line = record->line;
        kept.fields.assign(record->fields.begin(), record->fields.end());
    }
    return table;
}

}  // namespace kiv::import_formats

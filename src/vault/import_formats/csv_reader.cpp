#include "vault/import_formats/csv_reader.h"

#include <algorithm>
#include <array>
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

// One pass over the text. A record's fields are gathered in one wiped scratch text and become
// strings of their exact size once the record is complete, so that no buffer that held a
// password is given back unwiped while the record grows.
class Reader {
public:
    Reader(std::string_view text, char separator)
        : text_(text), separator_(separator), field_ends_{separator, '\r', '\n'} {}
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    ~Reader() { vault::wipe(scratch_); }

    CsvTable run() {
        CsvTable table;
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
                table.problems.push_back({record_line, std::string(OPEN_QUOTE_REASON)});
                report_lines_taken(record_start, record_line, table.problems);
                break;
            }
            skip_line_break();
            if (field_count_ > MAX_CSV_FIELDS) {
                table.problems.push_back({record_line, too_many_fields_reason()});
            } else if (!blank_record()) {
                table.records.push_back(take_record(record_line));
            }
        }
        return table;
    }

private:
    struct Span {
        std::size_t at = 0;
        std::size_t size = 0;
        bool quoted = false;
    };

    void start_record() {
        scratch_.clear();
        spans_.clear();
        field_count_ = 0;
    }

    bool keeping() const { return field_count_ <= MAX_CSV_FIELDS; }

    void append(std::string_view bytes) {
        if (keeping()) scratch_.append(bytes.data(), bytes.size());
    }

    // Reads the field at pos_, leaving pos_ on the separator or line break after it or at the end.
    // False when a quoted field is still open at the end of the text.
    bool read_field() {
        ++field_count_;
        Span span{scratch_.size(), 0, false};
        if (pos_ < text_.size() && text_[pos_] == '"') {
            span.quoted = true;
            ++pos_;
            for (;;) {
                const std::size_t quote = text_.find('"', pos_);
                const std::string_view chunk = text_.substr(pos_, quote - pos_);
                line_ += count_line_breaks(chunk);
                if (quote == std::string_view::npos) {
                    pos_ = text_.size();
                    return false;
                }
                append(chunk);
                pos_ = quote + 1;
                if (pos_ < text_.size() && text_[pos_] == '"') {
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
        append(text_.substr(pos_, end - pos_));
        pos_ = end;
        if (keeping()) {
            span.size = scratch_.size() - span.at;
            spans_.push_back(span);
        }
        return true;
    }

    // Each line after the first of a record whose quote never closed, blank ones left out: the
    // rows the open field took in.
    void report_lines_taken(std::size_t start, std::size_t opened_on,
                            std::vector<RowProblem>& problems) const {
        std::size_t line = opened_on;
        std::size_t at = start;
        for (;;) {
            const std::size_t end = text_.find_first_of("\r\n", at);
            if (end == std::string_view::npos) return;
            at = end +
                 (text_[end] == '\r' && end + 1 < text_.size() && text_[end + 1] == '\n' ? 2 : 1);
            ++line;
            const std::size_t next = std::min(text_.find_first_of("\r\n", at), text_.size());
            if (!is_blank(text_.substr(at, next - at)))
                problems.push_back({line, swallowed_line_reason(opened_on)});
        }
    }

    void skip_line_break() {
        if (pos_ >= text_.size()) return;
        if (text_[pos_] == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') ++pos_;
        ++pos_;
        ++line_;
    }

    // An empty line, or one of nothing but blanks: no record at all.
    bool blank_record() const {
        return spans_.size() == 1 && !spans_[0].quoted &&
               is_blank(std::string_view(scratch_).substr(spans_[0].at, spans_[0].size));
    }

    CsvRecord take_record(std::size_t line) {
        CsvRecord record;
        record.line = line;
        record.fields.reserve(spans_.size());
        for (const Span& span : spans_)
            record.fields.emplace_back(scratch_.data() + span.at, span.size);
        return record;
    }

    std::string_view text_;
    char separator_;
    std::array<char, 3> field_ends_;  // the separator and the line breaks
    std::size_t pos_ = 0;
    std::size_t line_ = 1;
    vault::WipedString scratch_;
    std::vector<Span> spans_;
    std::size_t field_count_ = 0;
};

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

CsvTable read_csv(std::string_view text, char separator) {
    return Reader(text, separator).run();
}

}  // namespace kiv::import_formats

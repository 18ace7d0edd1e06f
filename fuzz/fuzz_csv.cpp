// The text decoding and the CSV reader on any bytes: decoding gives valid UTF-8 or a message,
// every record the reader keeps is within its bounds and in the order of its lines, and the CSV
// export of the records' fields is read back to the same fields.

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/text.h"
#include "fuzz_support.h"
#include "vault/import_formats/csv_reader.h"
#include "vault/import_formats/csv_writer.h"
#include "vault/import_formats/text_decoding.h"
#include "vault/model/json_text.h"
#include "vault/transfer/export_import.h"

namespace {

using namespace kiv;
using namespace kiv::import_formats;

void check_table(const CsvTable& table, std::string_view text) {
    std::size_t last_line = 0;
    for (const CsvRecord& record : table.records) {
        KIV_FUZZ_CHECK(record.line > last_line);
        KIV_FUZZ_CHECK(record.line <= text.size() + 1);
        KIV_FUZZ_CHECK(!record.fields.empty() && record.fields.size() <= MAX_CSV_FIELDS);
        last_line = record.line;
    }
    KIV_FUZZ_CHECK(table.problems.size() <= text.size());
    for (const RowProblem& problem : table.problems) {
        KIV_FUZZ_CHECK(problem.line >= 1 && problem.line <= text.size() + 1);
        KIV_FUZZ_CHECK(!problem.reason.empty());
    }
}

// Each record's first four fields as a login's site, user, password and note, written as CSV and
// read again: the same four come back.
void check_round_trip(const CsvTable& table) {
    EntryList entries;
    for (const CsvRecord& record : table.records) {
        Entry e = Entry::from_json(json_text::parse(R"({"category": "web"})"));
        static constexpr std::string_view KEYS[] = {"site", "user", "password", "note"};
        for (std::size_t i = 0; i < 4; ++i)
            e.set_text(KEYS[i], i < record.fields.size() ? record.fields[i] : std::string());
        entries.push_back(std::move(e));
    }
    const CsvExport out = csv_export_bytes(entries);
    KIV_FUZZ_CHECK(out.left_out == 0);
    const CsvTable back = read_csv(out.bytes);
    KIV_FUZZ_CHECK(back.problems.empty());
    KIV_FUZZ_CHECK(back.records.size() == entries.size() + 1);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& fields = back.records[i + 1].fields;
        KIV_FUZZ_CHECK(fields.size() == 5);
        KIV_FUZZ_CHECK(fields[0] == entries[i].text_ref("site"));
        KIV_FUZZ_CHECK(fields[2] == entries[i].text_ref("user"));
        KIV_FUZZ_CHECK(fields[3] == entries[i].text_ref("password"));
        KIV_FUZZ_CHECK(fields[4] == entries[i].text_ref("note"));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = fuzz::as_text(data, size);
    // The reader takes any bytes; what it keeps must survive the export.
    const CsvTable raw = read_csv(bytes);
    check_table(raw, bytes);
    check_round_trip(raw);

    std::string decoded_text;
    try {
        const DecodedText decoded = decode_text(bytes);
        decoded_text.assign(decoded.text.data(), decoded.text.size());
    } catch (const ImportError& e) {
        KIV_FUZZ_CHECK(std::string_view(e.what()).starts_with("文字コードを読み取れません"));
        return 0;
    }
    KIV_FUZZ_CHECK(text::is_valid_utf8(decoded_text));
    const CsvTable table = read_csv(decoded_text);
    check_table(table, decoded_text);
    for (const CsvRecord& record : table.records) {
        for (const std::string& field : record.fields)
            KIV_FUZZ_CHECK(text::is_valid_utf8(field));
    }
    return 0;
}

#include "vault/import_formats/foreign_import.h"

#include <system_error>

#include "base/text.h"
#include "vault/files/atomic_file.h"
#include "vault/import_formats/bitwarden_json.h"
#include "vault/import_formats/csv_separator.h"
#include "vault/import_formats/csv_sources.h"
#include "vault/import_formats/header_row.h"
#include "vault/import_formats/source_recognition.h"
#include "vault/model/wipe.h"
#include "vault/transfer/export_import.h"

namespace kiv::import_formats {
namespace {

std::string too_large_message() {
    return "ファイルが大きすぎます（" + std::to_string(MAX_FOREIGN_FILE_BYTES / (1024 * 1024)) +
           " MB まで読み込めます）";
}

// JSON begins with an object or a list; a CSV header row never does.
char first_visible(std::string_view text) {
    for (char c : text) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return c;
    }
    return '\0';
}

constexpr std::string_view MSG_EMPTY_FILE =
    "ファイルが空です。何も書かれていないファイルは読み込めません。";
constexpr std::string_view MSG_UNREADABLE_JSON =
    "JSON ファイルですが、読み込める形式ではありません。Bitwarden の JSON（暗号化なし）"
    "か、このプログラムのエクスポートを選んでください。";
constexpr std::string_view MSG_NO_CSV_HEADER =
    "CSV の見出しの行を読み取れません。1 行目に列の名前（url, username, password "
    "など）が並んだ CSV を選んでください。";

// A whole JSON value of its own: a text, a number, true, false or null (an object or a list does
// not come here).
bool is_json_value(std::string_view text) {
    try {
        Json value = json_text::parse(text, json_text::Numbers::keep_unreadable);
        vault::wipe(value);
        return true;
    } catch (const json_text::ParseError&) {
        return false;
    }
}

// Why a text without a usable header row cannot be read, as the user is told it.
std::string_view no_header_message(std::string_view text) {
    if (first_visible(text) == '\0') return MSG_EMPTY_FILE;
    if (is_json_value(text)) return MSG_UNREADABLE_JSON;
    return MSG_NO_CSV_HEADER;
}

// A header row that can say where the columns go: two columns at least, one of them named.
bool usable_header(const std::vector<std::string>& header) {
    if (header.size() < 2) return false;
    for (const auto& name : header) {
        if (!text::trim(name).empty()) return true;
    }
    return false;
}

}  // namespace

ForeignFile::~ForeignFile() {
    vault::wipe(text);
    vault::wipe(document);
    for (std::string& cell : header)
        vault::wipe(cell);
}

ForeignImport::~ForeignImport() {
    vault::wipe(records);
}

std::string_view source_sentence(Source source) {
    switch (source) {
        case Source::chrome:
            return "Chrome / Edge の CSV として読み込みました";
        case Source::firefox:
            return "Firefox の CSV として読み込みました";
        case Source::safari:
            return "Safari / iCloud キーチェーンの CSV として読み込みました";
        case Source::bitwarden_csv:
            return "Bitwarden の CSV として読み込みました";
        case Source::bitwarden_json:
            return "Bitwarden の JSON（暗号化なし）として読み込みました";
        case Source::keepassxc:
            return "KeePassXC の CSV として読み込みました";
        case Source::onepassword:
            return "1Password の CSV として読み込みました";
        case Source::lastpass:
            return "LastPass の CSV として読み込みました";
        case Source::generic_csv:
            break;
    }
    return "CSV として読み込みました（列の割り当てを確かめてください）";
}

vault::WipedString read_foreign_bytes(const std::filesystem::path& path) {
    // One byte more than allowed tells a file too large from one just large enough, without
    // trusting a size read before the file is opened.
    std::string read =
        files::read_start(path, static_cast<std::size_t>(MAX_FOREIGN_FILE_BYTES) + 1);
    vault::WipedString bytes(read.data(), read.size());
    vault::wipe(read);
    if (bytes.size() > MAX_FOREIGN_FILE_BYTES) throw ImportError(too_large_message());
    return bytes;
}

std::optional<ForeignFile> read_foreign_file(const std::filesystem::path& path) {
    const vault::WipedString bytes = read_foreign_bytes(path);
    return read_foreign_text(std::string_view(bytes.data(), bytes.size()));
}

std::optional<ForeignFile> read_foreign_text(std::string_view bytes,
                                             std::optional<TextEncoding> as) {
    if (bytes.size() > MAX_FOREIGN_FILE_BYTES) throw ImportError(too_large_message());
    DecodedText decoded = decode_text(bytes, as);
    const std::string_view text(decoded.text.data(), decoded.text.size());
    ForeignFile file;
    file.encoding = decoded.encoding;
    const char first = first_visible(text);
    if (first == '{' || first == '[') {
        Json document;
        try {
            document = json_text::parse(text, json_text::Numbers::keep_unreadable);
        } catch (const json_text::ParseError&) {
            return std::nullopt;  // the program's own import says what is wrong with it
        }
        if (!is_bitwarden_document(document)) {
            vault::wipe(document);
            return std::nullopt;
        }
        file.source = Source::bitwarden_json;
        file.document = std::move(document);
        return file;
    }
    file.separator = separator_of(text);
    {
        CsvReader reader(text, file.separator);
        std::vector<RowProblem> reported_by_the_mapping;
        const std::optional<CsvRecordView> first = reader.next(reported_by_the_mapping);
        if (first) {
            file.header.assign(first->fields.begin(), first->fields.end());
            file.header_line = first->line;
        }
    }
    if (!usable_header(file.header)) throw ImportError(std::string(no_header_message(text)));
    file.source = recognise_header(file.header);
    file.first_row_may_be_data =
        file.source == Source::generic_csv && looks_like_data_row(file.header);
    file.text = std::move(decoded.text);
    vault::wipe(decoded.text);
    return file;
}

ForeignImport map_foreign(const ForeignFile& file, const ColumnAssignment& columns,
                          std::chrono::system_clock::time_point now) {
    if (file.source == Source::bitwarden_json) return map_bitwarden_json(file.document, now);
    return map_csv(file, columns, now);
}

}  // namespace kiv::import_formats

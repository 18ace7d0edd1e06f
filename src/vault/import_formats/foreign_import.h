#pragma once

// Files of other programs brought into the vault: a browser's or another password manager's CSV
// or Bitwarden's unencrypted JSON, recognised by their header row or structure (never by the
// file's name), read into entry records of this program. Two steps, so that the preview can ask
// the user where the columns of an unknown CSV go and read it again without opening the file
// anew:
//   read_foreign_file / read_foreign_text  -> ForeignFile (decoded, parsed, source recognised)
//   map_foreign(file, columns, now)        -> ForeignImport (entry records, folders, rows skipped)
// Categories are chosen afterwards (category_assignment.h).

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vault/import_formats/csv_reader.h"
#include "vault/import_formats/text_decoding.h"
#include "vault/model/json_text.h"
#include "vault/model/wipe.h"
#include "vault/transfer/export_import.h"

namespace kiv::import_formats {

// Files larger than this are refused before they are read: a browser's export of 10,000 logins
// is about 2 MB.
inline constexpr std::uintmax_t MAX_FOREIGN_FILE_BYTES = std::uintmax_t{64} << 20;  // 64 MiB

enum class Source {
    chrome,  // Chrome, Edge, Brave, Vivaldi, Opera
    firefox,
    safari,
    bitwarden_csv,
    bitwarden_json,
    keepassxc,
    onepassword,
    lastpass,
    generic_csv,
};

// What the preview says it read the file as: "Chrome / Edge の CSV として読み込みました".
std::string_view source_sentence(Source source);

// Where the columns of a CSV of no known source go: a column index or nothing, for each of the
// four things an entry takes from it.
struct ColumnAssignment {
    std::optional<std::size_t> site;  // サービス名・URL
    std::optional<std::size_t> user;
    std::optional<std::size_t> password;
    std::optional<std::size_t> note;
    friend bool operator==(const ColumnAssignment&, const ColumnAssignment&) = default;
};

// A file read and recognised, not yet turned into entries.
struct ForeignFile {
    Source source = Source::generic_csv;
    TextEncoding encoding = TextEncoding::utf8;
    // CSV sources: the decoded text, read again record by record by every mapping (wiped when it
    // goes), its separator, the header's cells as written (wiped when it goes: it may be a
    // login) or 列1, 列2, … once the first row is read as a login (header_row.h), and the line the
    // header row begins on (the records up to it are no data; 0 when there is no header row).
    vault::WipedString text;
    char separator = ',';
    std::vector<std::string> header;
    std::size_t header_line = 0;
    bool has_header_row = true;
    // A CSV of no known source whose first row looks like a login (header_row.h): the user is
    // asked whether it is the header.
    bool first_row_may_be_data = false;
    Json document;  // bitwarden_json: the parsed document (wiped when it goes)

    ForeignFile() = default;
    ForeignFile(ForeignFile&&) noexcept = default;
    ForeignFile& operator=(ForeignFile&&) noexcept = default;
    ~ForeignFile();
};

// Nothing when the file is one the program's own import reads (JSON that is not Bitwarden's:
// its exports, a list of entry records, or JSON it will refuse itself). Throws kiv::ImportError
// with the message to show for a file too large, text that cannot be decoded, an encrypted
// Bitwarden export, an empty file, JSON that is neither an object nor a list, or a CSV without a
// usable header row; std::system_error when it cannot be read. The fields of a CSV are separated
// by what its first line holds most of (csv_separator.h). `as` reads bytes without a byte-order
// mark in that encoding (utf8 or cp932, see decode_text) instead of the one guessed.
std::optional<ForeignFile> read_foreign_file(const std::filesystem::path& path);
std::optional<ForeignFile> read_foreign_text(std::string_view bytes,
                                             std::optional<TextEncoding> as = std::nullopt);
// The bytes of a foreign file, for read_foreign_text (the file too large and the failures to
// read as read_foreign_file reports them).
vault::WipedString read_foreign_bytes(const std::filesystem::path& path);

// A first guess of the columns of a CSV of no known source, from its header's names (English and
// Japanese: "url", "サイト", "ユーザー名", "パスワード", "メモ" ...).
ColumnAssignment guess_columns(const std::vector<std::string>& header);

// The file's entries. Logins are records of the standard set in its member order without
// `category` (`site`, `user`, `password`, `note`, `updated`), cards of the card set likewise.
// `columns` is used for generic_csv only. `updated` is the source's last-change time where it has
// one, else `now`, in local time as the store writes it. `carried` names, for each record, the
// members the file carries: what an overwrite of an existing entry may change (a browser's CSV
// has no note column in some versions, and no file of another program carries a category).
struct ForeignImport {
    Source source = Source::generic_csv;
    Json records = Json::array();      // in file order
    std::vector<std::string> folders;  // one per record: its folder or group in the source, or ""
    std::vector<RowProblem> skipped;   // rows (or items) not taken, with their line (item) number
    std::size_t hidden_fields = 0;     // fields the source hid, put last in the notes
    // One per record: the members the file carries.
    std::vector<export_import::CarriedMembers> carried;

    ForeignImport() = default;
    ForeignImport(ForeignImport&&) noexcept = default;
    ForeignImport& operator=(ForeignImport&&) noexcept = default;
    ~ForeignImport();
};
ForeignImport map_foreign(const ForeignFile& file, const ColumnAssignment& columns,
                          std::chrono::system_clock::time_point now);

}  // namespace kiv::import_formats

#include "vault/import_formats/csv_sources.h"

#include <functional>
#include <span>

#include "base/text.h"
#include "vault/import_formats/login_rules.h"
#include "vault/import_formats/source_recognition.h"
#include "vault/totp/totp.h"

namespace kiv::import_formats {
namespace {

// LastPass writes secure notes as rows with this address.
constexpr std::string_view LASTPASS_NOTE_URL = "http://sn";

// One data row, read by column name.
class CsvRow {
public:
    CsvRow(std::span<const std::string_view> fields, const HeaderIndex& index)
        : fields_(fields), index_(index) {}
    std::string_view get(std::string_view name) const {
        const auto i = index_.find(name);
        return i ? at(*i) : std::string_view{};
    }
    std::string_view at(std::optional<std::size_t> i) const {
        if (!i || *i >= fields_.size()) return {};
        return fields_[*i];
    }

private:
    std::span<const std::string_view> fields_;
    const HeaderIndex& index_;
};

// What a mapper makes of one row: a record and the folder it sat in.
struct MappedRow {
    Json record;
    std::string folder;
};

using RowMapper = std::function<MappedRow(const CsvRow&, const std::string& now_stamp)>;

std::string stamp_or(std::optional<std::chrono::system_clock::time_point> tp,
                     const std::string& fallback) {
    return tp ? updated_stamp(*tp) : fallback;
}

// KeePassXC writes the group as its path from the database's root ("Root/Internet"): the path
// below the root, "" for the root itself.
std::string keepass_folder(std::string_view group) {
    const std::string path = text::trim(group);
    const auto slash = path.find('/');
    return slash == std::string::npos ? std::string() : text::trim(path.substr(slash + 1));
}

// 1Password writes an item's tags in one cell separated by commas ("家族,動画"): the first is
// offered as its folder, and all of them stay on the note.
std::string first_tag(std::string_view tags) {
    return text::trim(tags.substr(0, tags.find(',')));
}

MappedRow chrome_row(const CsvRow& row, const std::string& now) {
    return {login_record({.title = row.get("name"),
                          .url = row.get("url"),
                          .user = row.get("username"),
                          .password = row.get("password"),
                          .notes = row.get("note"),
                          .totp = {}},
                         {}, now),
            {}};
}

MappedRow firefox_row(const CsvRow& row, const std::string& now) {
    return {login_record({.title = {},
                          .url = row.get("url"),
                          .user = row.get("username"),
                          .password = row.get("password"),
                          .notes = {},
                          .totp = {}},
                         {}, stamp_or(time_from_millis(row.get("timePasswordChanged")), now)),
            {}};
}

MappedRow safari_row(const CsvRow& row, const std::string& now) {
    return {login_record({.title = row.get("Title"),
                          .url = row.get("URL"),
                          .user = row.get("Username"),
                          .password = row.get("Password"),
                          .notes = row.get("Notes"),
                          .totp = row.get("OTPAuth")},
                         {}, now),
            {}};
}

MappedRow bitwarden_row(const CsvRow& row, const std::string& now) {
    NoteBuilder extra;
    extra.add(row.get("fields"));
    return {login_record({.title = row.get("name"),
                          .url = row.get("login_uri"),
                          .user = row.get("login_username"),
                          .password = row.get("login_password"),
                          .notes = row.get("notes"),
                          .totp = row.get("login_totp")},
                         std::move(extra), now),
            text::trim(row.get("folder"))};
}

MappedRow keepassxc_row(const CsvRow& row, const std::string& now) {
    return {login_record({.title = row.get("Title"),
                          .url = row.get("URL"),
                          .user = row.get("Username"),
                          .password = row.get("Password"),
                          .notes = row.get("Notes"),
                          .totp = row.get("TOTP")},
                         {}, stamp_or(time_from_iso8601(row.get("Last Modified")), now)),
            keepass_folder(row.get("Group"))};
}

MappedRow onepassword_row(const CsvRow& row, const std::string& now) {
    NoteBuilder extra;
    extra.add_labelled("タグ", row.get("Tags"));
    return {login_record({.title = row.get("Title"),
                          .url = row.get("Url"),
                          .user = row.get("Username"),
                          .password = row.get("Password"),
                          .notes = row.get("Notes"),
                          .totp = row.get("OTPAuth")},
                         std::move(extra), now),
            first_tag(row.get("Tags"))};
}

MappedRow lastpass_row(const CsvRow& row, const std::string& now) {
    std::string_view url = row.get("url");
    if (text::trim(url) == LASTPASS_NOTE_URL) url = {};
    return {login_record({.title = row.get("name"),
                          .url = url,
                          .user = row.get("username"),
                          .password = row.get("password"),
                          .notes = row.get("extra"),
                          .totp = row.get("totp")},
                         {}, now),
            text::trim(row.get("grouping"))};
}

RowMapper generic_mapper(const ColumnAssignment& columns) {
    return [columns](const CsvRow& row, const std::string& now) {
        Json record = record_with_room(5);
        record["site"] = text::trim(row.at(columns.site));
        record["user"] = std::string(row.at(columns.user));
        record["password"] = std::string(row.at(columns.password));
        record["note"] = text::trim(row.at(columns.note));
        record["updated"] = now;
        return MappedRow{std::move(record), {}};
    };
}

RowMapper mapper_of(Source source, const ColumnAssignment& columns) {
    switch (source) {
        case Source::chrome:
            return chrome_row;
        case Source::firefox:
            return firefox_row;
        case Source::safari:
            return safari_row;
        case Source::bitwarden_csv:
            return bitwarden_row;
        case Source::keepassxc:
            return keepassxc_row;
        case Source::onepassword:
            return onepassword_row;
        case Source::lastpass:
            return lastpass_row;
        case Source::bitwarden_json:
        case Source::generic_csv:
            break;
    }
    return generic_mapper(columns);
}

// Looked at in place: a cell may hold a password, and a trimmed copy would be given back to the
// heap unwiped.
bool blank(std::string_view field) {
    return text::is_blank(field);
}

// Why a row is not taken, or nothing. A row wider than the header with something in the extra
// cells has had its columns shifted (a comma outside quotes): its cells cannot be trusted.
std::optional<std::string> row_problem(std::span<const std::string_view> fields,
                                       std::size_t header_size) {
    bool any = false;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (blank(fields[i])) continue;
        if (i >= header_size) {
            return "列が見出しの行より多くあります（" + std::to_string(fields.size()) +
                   " 列、見出しは " + std::to_string(header_size) + " 列）";
        }
        any = true;
    }
    if (!any) return "空の行です";
    return std::nullopt;
}

// The members each row of the file carries: those its columns hold. The two-step key is named
// for every source with such a column; a row without one has no `totp`, and an overwrite leaves
// alone what a record does not have.
export_import::CarriedMembers carried_by_columns(Source source, const HeaderIndex& index,
                                                 const ColumnAssignment& columns) {
    export_import::CarriedMembers carried;
    if (source == Source::generic_csv) {
        if (columns.site) carried.add("site");
        if (columns.user) carried.add("user");
        if (columns.password) carried.add("password");
        if (columns.note) carried.add("note");
        return carried;
    }
    carried = {"site", "user", "password"};
    // Firefox writes no notes, and Chrome's note column came in a later version.
    const bool notes = source != Source::firefox && (source != Source::chrome || index.has("note"));
    if (notes) carried.add("note");
    if (source != Source::chrome && source != Source::firefox) carried.add(totp::MEMBER);
    return carried;
}

bool record_is_empty(const Json& record) {
    for (auto key : {"site", "user", "password", "note"}) {
        if (!blank(record[key].get_ref<const std::string&>())) return false;
    }
    return true;
}

}  // namespace

ForeignImport map_csv(const ForeignFile& file, const ColumnAssignment& columns,
                      std::chrono::system_clock::time_point now) {
    ForeignImport out;
    out.source = file.source;
    const HeaderIndex index(file.header);
    const RowMapper mapper = mapper_of(file.source, columns);
    const export_import::CarriedMembers carried = carried_by_columns(file.source, index, columns);
    const std::string now_stamp = updated_stamp(now);
    // One pass over the text: the problems the reader finds and the rows taken or not come in
    // line order.
    CsvReader reader(std::string_view(file.text.data(), file.text.size()), file.separator);
    while (const std::optional<CsvRecordView> record = reader.next(out.skipped)) {
        if (record->line <= file.header_line) continue;
        if (auto why = row_problem(record->fields, file.header.size())) {
            out.skipped.push_back({record->line, std::move(*why)});
            continue;
        }
        MappedRow mapped = mapper(CsvRow(record->fields, index), now_stamp);
        if (record_is_empty(mapped.record)) {
            out.skipped.push_back({record->line, "取り込む項目が空です"});
            continue;
        }
        out.records.push_back(std::move(mapped.record));
        out.folders.push_back(std::move(mapped.folder));
        out.carried.push_back(carried);
    }
    return out;
}

}  // namespace kiv::import_formats

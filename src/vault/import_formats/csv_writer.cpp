#include "vault/import_formats/csv_writer.h"

#include <string_view>

#include "vault/model/entries.h"
#include "vault/model/wipe.h"

namespace kiv::import_formats {

namespace {

constexpr std::string_view HEADER = "name,url,username,password,note\r\n";

bool is_scheme_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '-' || c == '.';
}

// A site that is a URL with its scheme ("https://example.com/login", "android://..."): the one
// kind of text a browser takes as the address of a login. A bare host name is not one of them.
bool is_url(std::string_view site) {
    const std::size_t colon = site.find("://");
    if (colon == std::string_view::npos || colon == 0) return false;
    const char first = site[0];
    if (!((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z'))) return false;
    for (std::size_t i = 1; i < colon; ++i) {
        if (!is_scheme_char(site[i])) return false;
    }
    return colon + 3 < site.size();
}

bool needs_quotes(std::string_view field) {
    if (field.find_first_of(",\"\r\n") != std::string_view::npos) return true;
    if (field.empty()) return false;
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    return blank(field.front()) || blank(field.back());
}

void append_field(std::string_view field, vault::WipedString& out) {
    if (!needs_quotes(field)) {
        out.append(field.data(), field.size());
        return;
    }
    out.push_back('"');
    for (const char c : field) {
        if (c == '"') out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
}

}  // namespace

// One row per login: `name` is the entry's site as the user wrote it, `url` the same site when
// it is a URL with a scheme and empty otherwise (a browser refuses any other address, and a
// title read back beside its own URL gives the same site again), then user, password and note
// byte for byte.
CsvExport csv_export_bytes(const EntryList& entries) {
    CsvExport result;
    vault::WipedString out;
    out.append(HEADER.data(), HEADER.size());
    for (const Entry& entry : entries) {
        if (field_set_of_category(entry.text_ref("category")) != FieldSet::Standard) {
            ++result.left_out;
            continue;
        }
        const std::string_view site = entry.text_ref("site");
        append_field(site, out);
        out.push_back(',');
        append_field(is_url(site) ? site : std::string_view(), out);
        for (const std::string_view key : {"user", "password", "note"}) {
            out.push_back(',');
            append_field(entry.text_ref(key), out);
        }
        out.append("\r\n");
    }
    result.bytes.assign(out.data(), out.size());
    vault::wipe(out);
    return result;
}

}  // namespace kiv::import_formats

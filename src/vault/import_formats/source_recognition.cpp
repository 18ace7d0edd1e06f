#include "vault/import_formats/source_recognition.h"

#include <array>

#include "base/text.h"
#include "vault/model/wipe.h"

namespace kiv::import_formats {
namespace {

struct SourceColumns {
    Source source;
    std::vector<std::string_view> required;  // every one must be present
};

// Columns a source always writes. Columns some versions leave out (Chrome's `note`, Bitwarden's
// `reprompt`, KeePassXC's TOTP and times) are not required.
const std::array<SourceColumns, 7>& recognition_table() {
    static const std::array<SourceColumns, 7> table{{
        {Source::chrome, {"name", "url", "username", "password"}},
        {Source::firefox,
         {"url", "username", "password", "httprealm", "formactionorigin", "guid", "timecreated",
          "timelastused", "timepasswordchanged"}},
        {Source::safari, {"title", "url", "username", "password", "notes", "otpauth"}},
        {Source::bitwarden_csv,
         {"folder", "favorite", "type", "name", "notes", "fields", "login_uri", "login_username",
          "login_password", "login_totp"}},
        {Source::keepassxc, {"group", "title", "username", "password", "url", "notes"}},
        {Source::onepassword,
         {"title", "url", "username", "password", "otpauth", "favorite", "archived", "tags",
          "notes"}},
        {Source::lastpass,
         {"url", "username", "password", "totp", "extra", "name", "grouping", "fav"}},
    }};
    return table;
}

}  // namespace

std::string header_key(std::string_view name) {
    return text::ascii_lower(text::trim(text::fold_compatible(name)));
}

bool is_source_column(std::string_view name) {
    const std::string key = header_key(name);
    for (const auto& candidate : recognition_table()) {
        for (auto column : candidate.required) {
            if (column == key) return true;
        }
    }
    return false;
}

HeaderIndex::HeaderIndex(const std::vector<std::string>& header) {
    names_.reserve(header.size());
    for (const auto& name : header)
        names_.push_back(header_key(name));
}

HeaderIndex::~HeaderIndex() {
    // A first row read as a header may be a login.
    for (std::string& name : names_)
        vault::wipe(name);
}

std::optional<std::size_t> HeaderIndex::find(std::string_view name) const {
    const std::string key = header_key(name);
    for (std::size_t i = 0; i < names_.size(); ++i) {
        if (names_[i] == key) return i;
    }
    return std::nullopt;
}

Source recognise_header(const std::vector<std::string>& header) {
    const HeaderIndex index(header);
    Source best = Source::generic_csv;
    std::size_t best_size = 0;
    for (const auto& candidate : recognition_table()) {
        bool all = true;
        for (auto name : candidate.required)
            all = all && index.has(name);
        if (all && candidate.required.size() > best_size) {
            best = candidate.source;
            best_size = candidate.required.size();
        }
    }
    return best;
}

}  // namespace kiv::import_formats

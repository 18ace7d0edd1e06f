#pragma once

// The format-recognition table: which program wrote a CSV, read from the names in its header
// row (never from the file's name). Names are compared trimmed, in any width (full-width "ＵＲＬ"
// is "URL") and without regard to ASCII letter case, in any order, so a column that a program
// moves or renames in letter case is still found.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vault/import_formats/foreign_import.h"

namespace kiv::import_formats {

// A header's column names, looked up by name.
class HeaderIndex {
public:
    explicit HeaderIndex(const std::vector<std::string>& header);
    HeaderIndex(const HeaderIndex&) = delete;
    HeaderIndex& operator=(const HeaderIndex&) = delete;
    ~HeaderIndex();
    // The first column of that name (compared as the table compares them), or nothing.
    std::optional<std::size_t> find(std::string_view name) const;
    bool has(std::string_view name) const { return find(name).has_value(); }

private:
    std::vector<std::string> names_;  // trimmed, ASCII lower case
};

// The name as the table compares it: folded to its compatible form (text::fold_compatible),
// trimmed, ASCII letters in lower case.
std::string header_key(std::string_view name);

// True when the name is one of the columns the table requires of some source.
bool is_source_column(std::string_view name);

// The source whose columns the header carries, the most specific one when several fit (a
// LastPass header holds every column of a Chrome one); generic_csv when none does.
Source recognise_header(const std::vector<std::string>& header);

}  // namespace kiv::import_formats

#pragma once

// The names guess_columns (foreign_import.h) knows the columns of a CSV by.

#include <string_view>

namespace kiv::import_formats {

// True when the name is one of the whole names guess_columns knows ("url", "ＩＤ", "パスワード",
// "メモ" ...), compared as it compares them.
bool is_column_name(std::string_view name);

}  // namespace kiv::import_formats

#include "app/config.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "app/paths.h"
#include "vault/crypto/crypto.h"
#include "vault/files/atomic_file.h"
#include "vault/files/path_text.h"
#include "vault/model/wipe.h"

namespace kiv::app {
namespace {

constexpr const char* DATA_FILE_KEY = "data_file";
constexpr const char* AUTO_LOCK_KEY = "auto_lock_minutes";
constexpr const char* CLIPBOARD_CLEAR_KEY = "clipboard_clear_seconds";
constexpr const char* HIDE_FROM_CAPTURE_KEY = "hide_from_screen_capture";
constexpr const char* CSV_COLUMNS_KEY = "csv_columns";
constexpr const char* DECLINED_COPIES_KEY = "declined_conflict_copies";

// The four targets of a CSV's columns, as members of one saved assignment.
using ColumnSlot = std::optional<std::size_t> import_formats::ColumnAssignment::*;
constexpr std::pair<const char*, ColumnSlot> COLUMN_SLOTS[] = {
    {"site", &import_formats::ColumnAssignment::site},
    {"user", &import_formats::ColumnAssignment::user},
    {"password", &import_formats::ColumnAssignment::password},
    {"note", &import_formats::ColumnAssignment::note},
};

// The member name of a header: the SHA-256 (lower-case hex) of its cells, each with its length
// ahead of it. A header may be a file's first login taken for one: its text is never written.
std::string header_digest(const std::vector<std::string>& header) {
    vault::WipedString cells;
    for (const std::string& cell : header) {
        const std::string size = std::to_string(cell.size());
        cells.append(size.data(), size.size()).append(1, ':').append(cell.data(), cell.size());
    }
    return crypto::sha256_hex(std::string_view(cells.data(), cells.size()));
}

bool is_header_digest(std::string_view name) {
    return name.size() == 64 && name.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// The member name earlier versions gave a header: its cells joined by a unit separator. Read so
// that the columns chosen then still come up; never written.
std::string header_text_key(const std::vector<std::string>& header) {
    std::string key;
    for (std::size_t i = 0; i < header.size(); ++i) {
        if (i > 0) key += '\x1f';
        key += header[i];
    }
    return key;
}

int clamp_to_int(long long v) {
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Optional surrounding blanks, an optional sign, then ASCII digits only. Saturates instead of
// overflowing.
std::optional<int> parse_whole_number_text(std::string_view s) {
    while (!s.empty() && is_blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back()))
        s.remove_suffix(1);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return std::nullopt;
    long long magnitude = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        if (magnitude <= INT_MAX) magnitude = magnitude * 10 + (c - '0');
    }
    return clamp_to_int(negative ? -magnitude : magnitude);
}

std::optional<int> to_whole_number(const Json& value) {
    if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        return v > static_cast<std::uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(v);
    }
    if (value.is_number_integer()) return clamp_to_int(value.get<std::int64_t>());
    if (value.is_number_float()) {
        const double d = value.get<double>();
        if (!std::isfinite(d)) return std::nullopt;
        const double t = std::trunc(d);
        if (t >= static_cast<double>(INT_MAX)) return INT_MAX;
        if (t <= static_cast<double>(INT_MIN)) return INT_MIN;
        return static_cast<int>(t);
    }
    if (value.is_string()) return parse_whole_number_text(value.get_ref<const std::string&>());
    // null, true/false, lists and objects are not numbers of minutes or seconds.
    return std::nullopt;
}

int load_number(const char* key, int default_value) {
    const Json config = _load_config();
    const auto it = config.find(key);
    if (it == config.end()) return default_value;
    return _whole_number_setting(*it, default_value);
}

}  // namespace

int _whole_number_setting(const Json& value, int default_value) {
    const int n = to_whole_number(value).value_or(default_value);
    return n < 0 ? 0 : n;
}

Json _load_config() {
    try {
        // A number that cannot be read spoils only its own key, which then takes its default;
        // it is written back as it stands.
        Json config = json_text::parse(files::read_all(paths().CONFIG_FILE),
                                       json_text::Numbers::keep_unreadable, /*skip_bom=*/true);
        if (config.is_object()) return config;
    } catch (const std::exception&) {
        // Missing, unreadable or damaged: the settings count as empty.
    }
    return Json::object();
}

void _save_config(const Json& patch) {
    if (!patch.is_object()) throw std::invalid_argument("settings patch must be a JSON object");
    const auto& p = paths();
    std::filesystem::create_directories(p.CONFIG_DIR);
    Json config = _load_config();
    for (const auto& [key, value] : patch.items())
        config[key] = value;
    std::string text;
    try {
        text = json_text::dump_compact(config);
    } catch (const std::exception& e) {
        throw std::runtime_error("cannot write settings " + files::utf8_of(p.CONFIG_FILE) + ": " +
                                 e.what());
    }
    files::write_atomic(p.CONFIG_FILE, text);
}

std::optional<std::filesystem::path> load_saved_data_file_path() {
    const Json config = _load_config();
    const auto it = config.find(DATA_FILE_KEY);
    if (it == config.end() || !it->is_string()) return std::nullopt;
    const auto& text = it->get_ref<const std::string&>();
    if (text.empty()) return std::nullopt;
    // Written with "/" by hand or by an earlier version: read in the system's own form.
    return files::path_from_utf8(text).make_preferred();
}

void save_data_file_path(const std::filesystem::path& path) {
    _save_config(Json{{DATA_FILE_KEY, files::utf8_of(path)}});
}

int load_auto_lock_minutes() {
    return load_number(AUTO_LOCK_KEY, DEFAULT_AUTO_LOCK_MINUTES);
}

int load_clipboard_clear_seconds() {
    return load_number(CLIPBOARD_CLEAR_KEY, DEFAULT_CLIPBOARD_CLEAR_SECONDS);
}

void save_auto_lock_minutes(int minutes) {
    _save_config(Json{{AUTO_LOCK_KEY, minutes < 0 ? 0 : minutes}});
}

void save_clipboard_clear_seconds(int seconds) {
    _save_config(Json{{CLIPBOARD_CLEAR_KEY, seconds < 0 ? 0 : seconds}});
}

bool load_hide_from_screen_capture() {
    const Json config = _load_config();
    const auto it = config.find(HIDE_FROM_CAPTURE_KEY);
    if (it == config.end() || !it->is_boolean()) return DEFAULT_HIDE_FROM_SCREEN_CAPTURE;
    return it->get<bool>();
}

void save_hide_from_screen_capture(bool hidden) {
    _save_config(Json{{HIDE_FROM_CAPTURE_KEY, hidden}});
}

std::optional<import_formats::ColumnAssignment> load_csv_columns(
    const std::vector<std::string>& header) {
    const Json config = _load_config();
    const auto all = config.find(CSV_COLUMNS_KEY);
    if (all == config.end() || !all->is_object()) return std::nullopt;
    auto saved = all->find(header_digest(header));
    if (saved == all->end()) saved = all->find(header_text_key(header));
    if (saved == all->end() || !saved->is_object()) return std::nullopt;
    import_formats::ColumnAssignment columns;
    for (const auto& [name, slot] : COLUMN_SLOTS) {
        const auto it = saved->find(name);
        if (it == saved->end() || !it->is_number_unsigned()) continue;
        const auto column = it->get<std::uint64_t>();
        if (column < header.size()) columns.*slot = static_cast<std::size_t>(column);
    }
    return columns;
}

void save_csv_columns(const std::vector<std::string>& header,
                      const import_formats::ColumnAssignment& columns) {
    const Json config = _load_config();
    const std::string key = header_digest(header);
    Json all = Json::object();
    if (const auto it = config.find(CSV_COLUMNS_KEY); it != config.end() && it->is_object()) {
        // The header used now goes last; the ones used longest ago give way first. Headers saved
        // as text by earlier versions go.
        std::vector<std::pair<std::string, Json>> kept;
        for (const auto& [name, value] : it->items())
            if (name != key && is_header_digest(name)) kept.emplace_back(name, value);
        const std::size_t room = MAX_SAVED_CSV_HEADERS - 1;
        const std::size_t first = kept.size() > room ? kept.size() - room : 0;
        for (std::size_t i = first; i < kept.size(); ++i)
            all[kept[i].first] = kept[i].second;
    }
    Json saved = Json::object();
    for (const auto& [name, slot] : COLUMN_SLOTS)
        saved[name] = columns.*slot ? Json(*(columns.*slot)) : Json(nullptr);
    all[key] = std::move(saved);
    _save_config(Json{{CSV_COLUMNS_KEY, std::move(all)}});
}

std::vector<DeclinedConflictCopy> load_declined_conflict_copies() {
    const Json config = _load_config();
    std::vector<DeclinedConflictCopy> out;
    const auto it = config.find(DECLINED_COPIES_KEY);
    if (it == config.end() || !it->is_array()) return out;
    for (const Json& item : *it) {
        if (!item.is_object()) continue;
        const auto path = item.find("path");
        const auto digest = item.find("sha256");
        if (path == item.end() || !path->is_string() ||
            path->get_ref<const std::string&>().empty() || digest == item.end() ||
            !digest->is_string()) {
            continue;
        }
        out.push_back({files::path_from_utf8(path->get_ref<const std::string&>()).make_preferred(),
                       digest->get<std::string>()});
    }
    return out;
}

void add_declined_conflict_copy(const DeclinedConflictCopy& copy) {
    std::vector<DeclinedConflictCopy> declined = load_declined_conflict_copies();
    if (std::find(declined.begin(), declined.end(), copy) != declined.end()) return;
    declined.push_back(copy);
    // The ones declined longest ago give way first.
    const std::size_t first = declined.size() > MAX_DECLINED_CONFLICT_COPIES
                                  ? declined.size() - MAX_DECLINED_CONFLICT_COPIES
                                  : 0;
    Json list = Json::array();
    for (std::size_t i = first; i < declined.size(); ++i) {
        list.push_back(
            Json{{"path", files::utf8_of(declined[i].path)}, {"sha256", declined[i].sha256}});
    }
    _save_config(Json{{DECLINED_COPIES_KEY, std::move(list)}});
}

}  // namespace kiv::app

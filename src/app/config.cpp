#include "app/config.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "app/paths.h"
#include "vault/atomic_file.h"
#include "vault/path_text.h"

namespace kiv::app {
namespace {

constexpr const char* DATA_FILE_KEY = "data_file";
constexpr const char* AUTO_LOCK_KEY = "auto_lock_minutes";
constexpr const char* CLIPBOARD_CLEAR_KEY = "clipboard_clear_seconds";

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

}  // namespace kiv::app

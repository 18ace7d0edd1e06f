#include "vault/store/backups.h"

#include <algorithm>
#include <chrono>
#include <string_view>
#include <system_error>

#include "app/data_file.h"
#include "base/clock.h"
#include "vault/files/atomic_file.h"
#include "vault/files/file_copy.h"
#include "vault/files/file_error.h"
#include "vault/files/hidden_files.h"
#include "vault/files/path_text.h"
#include "vault/model/vault_file.h"

namespace kiv::backups {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view PREFIX = "kiv_passwords_";
constexpr std::string_view SUFFIX = ".dat";
constexpr const char* STAMP_PATTERN = "%Y%m%d_%H%M%S";
constexpr std::size_t STAMP_LEN = 15;

bool has_backup_name_shape(std::string_view name) {
    return name.size() >= PREFIX.size() + SUFFIX.size() && name.starts_with(PREFIX) &&
           name.ends_with(SUFFIX);
}

std::string_view stamp_part(std::string_view name) {
    return name.substr(PREFIX.size(), name.size() - PREFIX.size() - SUFFIX.size());
}

int digits(std::string_view s, std::size_t pos, std::size_t n) {
    int v = 0;
    for (std::size_t i = pos; i < pos + n; ++i)
        v = v * 10 + (s[i] - '0');
    return v;
}

// True when the stamp is a real date and time written as "%Y%m%d_%H%M%S".
bool is_valid_stamp(std::string_view s) {
    if (s.size() != STAMP_LEN || s[8] != '_') return false;
    for (std::size_t i = 0; i < STAMP_LEN; ++i) {
        if (i != 8 && (s[i] < '0' || s[i] > '9')) return false;
    }
    const int year = digits(s, 0, 4), month = digits(s, 4, 2), day = digits(s, 6, 2);
    const int hour = digits(s, 9, 2), minute = digits(s, 11, 2), second = digits(s, 13, 2);
    if (year < 1 || month < 1 || month > 12 || day < 1) return false;
    static constexpr int DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const int month_days = DAYS[month - 1] + (month == 2 && leap ? 1 : 0);
    return day <= month_days && hour <= 23 && minute <= 59 && second <= 59;
}

std::string label_of_stamp(std::string_view s) {
    std::string label;
    label.reserve(19);
    label.append(s.substr(0, 4)).append("-").append(s.substr(4, 2)).append("-");
    label.append(s.substr(6, 2)).append(" ").append(s.substr(9, 2)).append(":");
    label.append(s.substr(11, 2)).append(":").append(s.substr(13, 2));
    return label;
}

// The hidden name a copy is written under before it takes its own: never listed, never pruned,
// and only a whole copy ever appears under a backup name.
fs::path part_path_of(const fs::path& to) {
    fs::path name = ".";
    name += to.filename();
    name += ".part";
    return to.parent_path() / name;
}

bool is_part_name(std::string_view name) {
    return name.starts_with(".") && name.substr(1).starts_with(PREFIX) && name.ends_with(".part");
}

}  // namespace

fs::path backup_dir_path() {
    fs::path folder = app::DATA_FILE.parent_path();
    if (folder.empty()) folder = ".";
    return folder / ".kiv_backup";
}

namespace {

// Copies `source` (the vault file, unless given) under this second's backup name; with
// `any_free_second`, under the first free name of the seconds after it when that is taken.
void snapshot(bool any_free_second, const fs::path& source = {}) {
    try {
        const fs::path data_file = source.empty() ? app::DATA_FILE : source;
        std::error_code ec;
        if (!fs::exists(data_file, ec)) return;
        const fs::path dir = backup_dir_path();
        fs::create_directories(dir, ec);
        if (ec) return;
        // Also a folder an earlier version left in view.
        files::mark_hidden(dir);
        const Clock::TimePoint now = Clock::now();
        constexpr int FREE_SECONDS_SOUGHT = 120;
        for (int later = 0;; ++later) {
            const fs::path target =
                dir / (std::string(PREFIX) +
                       Clock::format_local(now + std::chrono::seconds(later), STAMP_PATTERN) +
                       std::string(SUFFIX));
            if (any_free_second && later + 1 < FREE_SECONDS_SOUGHT &&
                fs::exists(fs::symlink_status(target, ec))) {
                continue;
            }
            try {
                // The copy refuses an existing name: of several saves within one second, only
                // the state before the first is kept, and nothing is pruned.
                files::copy_to_new_file_with_times(data_file, part_path_of(target), target);
                break;
            } catch (const std::system_error& e) {
                if (!any_free_second || e.code() != std::errc::file_exists ||
                    later + 1 == FREE_SECONDS_SOUGHT) {
                    throw;
                }
            }
        }
        _prune_old_backups();
    } catch (...) {
        // A backup is a courtesy: the save that asked for it goes on regardless.
    }
}

}  // namespace

void snapshot_current_data_file() {
    snapshot(false);
}

void snapshot_current_data_file_always() {
    snapshot(true);
}

bool keep_as_backup(std::string_view bytes) {
    try {
        const fs::path dir = backup_dir_path();
        fs::create_directories(dir);
        // Named as a copy in the making: a leftover is cleared by the next prune. Written whole
        // through a new file, so a link of that name leads nowhere.
        std::string name = ".";
        name.append(PREFIX).append("kept.dat.part");
        const fs::path incoming = dir / name;
        files::write_atomic(incoming, bytes);
        snapshot(true, incoming);
        std::error_code ec;
        fs::remove(incoming, ec);
        return true;
    } catch (...) {
        return false;
    }
}

fs::path move_into_backup_folder(const fs::path& file) {
    const fs::path dir = backup_dir_path();
    fs::create_directories(dir);
    files::mark_hidden(dir);
    // A name of a generation's shape ("kiv_passwords_20991231_235959.dat") would be listed,
    // pruned, or pass for the newest backup: such a copy goes in under another.
    fs::path stem = file.stem();
    if (has_backup_name_shape(files::utf8_of(file.filename()))) {
        stem = files::path_from_utf8("taken " + files::utf8_of(stem));
    }
    const fs::path extension = file.extension();
    for (int n = 1;; ++n) {
        fs::path name = stem;
        if (n > 1) name += " (" + std::to_string(n) + ")";
        name += extension;
        const fs::path target = dir / name;
        std::error_code ec;
        if (fs::exists(fs::symlink_status(target, ec))) continue;
        const int err = files::rename_replacing(file, target);
        if (err != 0) {
            throw files::FileError(err, file, files::utf8_of(file));
        }
        // It holds vault bytes, as every backup does, and keeps none of the mode it came with.
        files::make_owner_only(target);
        return target;
    }
}

void _prune_old_backups() {
    try {
        std::vector<std::string> names;
        std::error_code ec;
        const fs::path dir = backup_dir_path();
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
            std::string name = files::utf8_of(it->path().filename());
            if (is_part_name(name)) {
                // A copy left behind by a process that was killed while making it.
                std::error_code rm_ec;
                fs::remove(it->path(), rm_ec);
            } else if (has_backup_name_shape(name)) {
                names.push_back(std::move(name));
            }
        }
        if (ec) return;
        std::sort(names.begin(), names.end());
        const std::size_t keep = static_cast<std::size_t>(MAX_BACKUP_GENERATIONS);
        for (std::size_t i = 0; i + keep < names.size(); ++i) {
            std::error_code rm_ec;
            fs::remove(dir / files::path_from_utf8(names[i]), rm_ec);
        }
    } catch (...) {
    }
}

std::vector<std::pair<std::string, fs::path>> list_backups() {
    std::vector<std::pair<std::string, fs::path>> result;
    const fs::path dir = backup_dir_path();
    if (!fs::exists(dir)) return result;
    std::vector<std::pair<std::string, fs::path>> found;  // (stamp, path)
    for (const auto& item : fs::directory_iterator(dir)) {
        const std::string name = files::utf8_of(item.path().filename());
        if (!has_backup_name_shape(name)) continue;
        const std::string_view stamp = stamp_part(name);
        if (!is_valid_stamp(stamp)) continue;
        found.emplace_back(std::string(stamp), item.path());
    }
    // For valid stamps the text order is the time order.
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    result.reserve(found.size());
    for (auto& [stamp, path] : found)
        result.emplace_back(label_of_stamp(stamp), std::move(path));
    return result;
}

namespace {

bool is_whole_vault(std::string_view bytes) {
    try {
        const Json raw = vault::parse_vault_bytes(bytes);
        return vault::format_of(raw).has_value() && vault::is_structurally_complete(raw);
    } catch (...) {
        return false;
    }
}

}  // namespace

void restore_from_backup(const fs::path& backup_path) {
    // Read first: the snapshot below may prune this very file when it is the oldest.
    const std::string bytes = files::read_all(backup_path);
    // Nothing is replaced by a file no password could open.
    if (!is_whole_vault(bytes)) {
        throw vault::VaultFileError(
            "このバックアップは保管庫ファイルとして読み取れません（壊れているか、書き込みの途中で"
            "残ったファイルです）。何も変更していません。");
    }
    // A vault file that is not whole itself (the reason for a restore from the login window) is
    // no generation worth keeping.
    bool current_whole = false;
    try {
        current_whole = is_whole_vault(files::read_all(app::DATA_FILE));
    } catch (...) {
    }
    if (current_whole) snapshot_current_data_file();
    files::write_atomic(app::DATA_FILE, bytes);
}

}  // namespace kiv::backups

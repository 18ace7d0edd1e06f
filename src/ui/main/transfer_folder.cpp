#include "ui/main/transfer_folder.h"

#include <QDir>
#include <QStandardPaths>
#include <filesystem>
#include <optional>
#include <system_error>

#include "app/data_file.h"
#include "app/paths.h"
#include "ui/common/qt_text.h"

namespace kiv::ui {
namespace fs = std::filesystem;
namespace {

// `p` absolute and lexically normal, without a final separator.
fs::path normal_folder(const fs::path& p) {
    std::error_code ec;
    fs::path folder = fs::absolute(p, ec).lexically_normal();
    if (ec) return {};
    if (folder.filename().empty() && folder.has_relative_path()) folder = folder.parent_path();
    return folder;
}

// True when `inner` is `outer` or lies inside it, by name or as the same folder under another
// name (a link, another letter case).
bool is_within_folder(const fs::path& inner, const fs::path& outer) {
    std::error_code ec;
    for (fs::path p = inner; !p.empty(); p = p.parent_path()) {
        if (p == outer || fs::equivalent(p, outer, ec)) return true;
        if (p == p.parent_path()) break;
    }
    return false;
}

std::optional<fs::path> vault_folder() {
    if (app::DATA_FILE.empty()) return std::nullopt;
    fs::path folder = normal_folder(app::DATA_FILE).parent_path();
    if (folder.empty()) return std::nullopt;
    return folder;
}

// True when a file in `candidate` would lie in the vault's tree: the vault's folder, one holding
// it, or one inside it (unless the vault lies in the home folder or above it).
bool tied_to_vault(const fs::path& candidate, const fs::path& vault, const fs::path& home) {
    if (is_within_folder(vault, candidate)) return true;
    const bool vault_holds_home = !home.empty() && is_within_folder(home, vault);
    return !vault_holds_home && is_within_folder(candidate, vault);
}

}  // namespace

QString transfer_folder() {
    std::error_code ec;
    fs::path vault_folder;
    if (!app::DATA_FILE.empty()) vault_folder = fs::absolute(app::DATA_FILE, ec).parent_path();
    for (const fs::path& folder : {vault_folder, app::paths().DEFAULT_DATA_FILE.parent_path()}) {
        if (!folder.empty() && fs::is_directory(folder, ec)) return qpath(folder);
    }
    return QDir::homePath();
}

QString plain_export_folder() {
    const std::optional<fs::path> vault = vault_folder();
    const fs::path home = normal_folder(to_path(QDir::homePath()));
    for (const auto location :
         {QStandardPaths::DocumentsLocation, QStandardPaths::DownloadLocation}) {
        const QString named = QStandardPaths::writableLocation(location);
        if (named.isEmpty()) continue;
        const fs::path folder = normal_folder(to_path(named));
        std::error_code ec;
        if (folder.empty() || !fs::is_directory(folder, ec)) continue;
        if (vault && tied_to_vault(folder, *vault, home)) continue;
        return qpath(folder);
    }
    return home.empty() ? QDir::homePath() : qpath(home);
}

}  // namespace kiv::ui

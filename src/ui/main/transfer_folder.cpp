#include "ui/main/transfer_folder.h"

#include <QDir>
#include <filesystem>
#include <system_error>

#include "app/data_file.h"
#include "app/paths.h"
#include "ui/common/qt_text.h"

namespace kiv::ui {
namespace fs = std::filesystem;

QString transfer_folder() {
    std::error_code ec;
    fs::path vault_folder;
    if (!app::DATA_FILE.empty()) vault_folder = fs::absolute(app::DATA_FILE, ec).parent_path();
    for (const fs::path& folder : {vault_folder, app::paths().DEFAULT_DATA_FILE.parent_path()}) {
        if (!folder.empty() && fs::is_directory(folder, ec)) return qpath(folder);
    }
    return QDir::homePath();
}

}  // namespace kiv::ui

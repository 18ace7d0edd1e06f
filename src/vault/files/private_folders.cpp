#include "vault/files/private_folders.h"

#include <system_error>
#include <vector>

namespace kiv::files {
namespace fs = std::filesystem;

void create_private_folders(const fs::path& folder) {
    const fs::path target = folder.empty() ? fs::path(".") : folder;
    // The missing folders, innermost first.
    std::vector<fs::path> missing;
    for (fs::path p = target; !p.empty(); p = p.parent_path()) {
        std::error_code ec;
        const fs::file_status status = fs::status(p, ec);
        if (fs::exists(status)) {
            if (!fs::is_directory(status)) {
                throw fs::filesystem_error("cannot create folder", p,
                                           std::make_error_code(std::errc::not_a_directory));
            }
            break;
        }
        missing.push_back(p);
        if (p == p.parent_path()) break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        // False when the folder is there already (a trailing separator names it twice, or
        // another process made it meanwhile): its rights are not ours to change.
        if (fs::create_directory(*it)) {
            fs::permissions(*it, fs::perms::owner_all, fs::perm_options::replace);
        }
    }
}

}  // namespace kiv::files

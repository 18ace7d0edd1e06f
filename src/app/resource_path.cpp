#include "app/resource_path.h"

#include <stdexcept>

#include "vault/files/path_text.h"

#ifndef _WIN32
#ifndef KIV_INSTALL_DATA_DIR
#error "KIV_INSTALL_DATA_DIR must name the installed data folder"
#endif
#ifndef KIV_SOURCE_RESOURCES_DIR
#error "KIV_SOURCE_RESOURCES_DIR must name the source tree's resources folder"
#endif
#endif

namespace kiv::app {

std::filesystem::path find_resource(const std::filesystem::path& relative_path,
                                    std::span<const std::filesystem::path> folders) {
    if (folders.empty()) throw std::invalid_argument("find_resource needs at least one folder");
    for (const auto& folder : folders) {
        auto candidate = folder / relative_path;
        std::error_code ec;
        if (std::filesystem::exists(candidate, ec)) return candidate;
    }
    return folders.front() / relative_path;
}

std::vector<std::filesystem::path> resource_folders(const std::filesystem::path& program_dir) {
#ifdef _WIN32
    return {program_dir};
#else
    return {program_dir,
            (program_dir.parent_path() / "share" / "kiv-password-manager").lexically_normal(),
            files::path_from_utf8(KIV_INSTALL_DATA_DIR),
            files::path_from_utf8(KIV_SOURCE_RESOURCES_DIR)};
#endif
}

std::filesystem::path resource_path(const std::filesystem::path& relative_path) {
    return find_resource(relative_path, resource_folders(program_folder()));
}

}  // namespace kiv::app

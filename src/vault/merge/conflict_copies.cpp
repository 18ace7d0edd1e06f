#include "vault/merge/conflict_copies.h"

namespace kiv::merge {

bool is_conflict_copy_name(const std::filesystem::path& vault_name,
                           const std::filesystem::path& name) {
    (void)vault_name;
    (void)name;
    return false;
}

std::vector<std::filesystem::path> find_conflict_copies(const std::filesystem::path& vault_file) {
    (void)vault_file;
    return {};
}

}  // namespace kiv::merge

// On POSIX systems a leading dot is what hides a name: nothing more to do.

#include "vault/files/hidden_files.h"

namespace kiv::files {

void mark_hidden(const std::filesystem::path&) noexcept {}

}  // namespace kiv::files

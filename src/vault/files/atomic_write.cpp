// The plain atomic write is the checked one without a look (vault/<system>/atomic_file.cpp).

#include "vault/files/atomic_file.h"

namespace kiv::files {

void write_atomic(const std::filesystem::path& path, std::string_view bytes) {
    write_atomic_unless_changed(path, bytes, {});
}

}  // namespace kiv::files

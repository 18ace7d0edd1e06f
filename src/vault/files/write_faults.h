#pragma once

// The file writers' side of the test seam set_write_fault_injector (vault/atomic_file.h).

#include <filesystem>

#include "vault/files/atomic_file.h"

namespace kiv::files {

// The errno value a test injects at this step of a write, or 0 (always 0 in production).
int injected_write_fault(WriteStep step, const std::filesystem::path& path);

}  // namespace kiv::files

/*
 * Keeps one replaceable fault hook for the whole process, in a function-local static made on first
 * use; an empty hook yields 0.
 */
#include "vault/files/write_faults.h"

#include <utility>

namespace kiv::files {
namespace {

WriteFaultInjector& injector() {
    static WriteFaultInjector f;
    return f;
}

}  // namespace

void set_write_fault_injector(WriteFaultInjector f) {
    injector() = std::move(f);
}

int injected_write_fault(WriteStep step, const std::filesystem::path& path) {
    const auto& f = injector();
    return f ? f(step, path) : 0;
}

}  // namespace kiv::files

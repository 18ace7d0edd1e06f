#include "vault/files/file_error.h"
#include "vault/files/windows/file_handle.h"

namespace kiv::files {

// System codes are Win32 error codes here; they read as the errno values the file layer's own
// failures carry.
int errno_of_code(const std::error_code& code) {
    if (code.category() == std::generic_category()) return code.value();
    if (code.category() == std::system_category()) {
        return windows::errno_of(static_cast<DWORD>(code.value()));
    }
    const std::error_condition condition = code.default_error_condition();
    return condition.category() == std::generic_category() ? condition.value() : 0;
}

}  // namespace kiv::files

/*
 * Reduces an error code to an errno value.
 */
#include "vault/files/file_error.h"

namespace kiv::files {

// System codes are errno values here.
int errno_of_code(const std::error_code& code) {
    if (code.category() == std::generic_category() || code.category() == std::system_category()) {
        return code.value();
    }
    // Codes of other categories count only if their default condition is a generic one.
    const std::error_condition condition = code.default_error_condition();
    return condition.category() == std::generic_category() ? condition.value() : 0;
}

}  // namespace kiv::files

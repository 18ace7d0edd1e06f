// The environment of a test program on POSIX systems.

#include <stdlib.h>

#include "support/test_env.h"

namespace kiv::test {

void set_env(const char* name, const std::optional<std::string>& value) {
    if (value) {
        ::setenv(name, value->c_str(), 1);
    } else {
        ::unsetenv(name);
    }
}

}  // namespace kiv::test

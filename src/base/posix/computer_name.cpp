#include "base/computer_name.h"

#include <unistd.h>

#include <climits>

namespace kiv::vault {

std::string computer_name() {
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return {};
    return std::string(name);
}

}  // namespace kiv::vault

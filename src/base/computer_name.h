#pragma once

// The name of this computer as its owner knows it ("DESKTOP-A1B2C3D" on Windows, the host name
// elsewhere), in UTF-8; "" when the system gives none.

#include <string>

namespace kiv::vault {

std::string computer_name();

}  // namespace kiv::vault

#pragma once

// A short list of the passwords people choose most often, and keyboard and number runs; a
// password on it is weak whatever its length.

#include <string_view>

namespace kiv::checkup {

// True when the password, with ASCII letters taken in lower case, is on the list, or is a word on
// it followed by digits and symbols ("Password2024!", "Sakura2024!!").
bool is_common_password(std::string_view password);

}  // namespace kiv::checkup

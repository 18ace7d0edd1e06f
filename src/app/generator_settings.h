#pragma once

// The password generator's last mode and options, under one member of the settings file
// ("password_generator"). Generated passwords are never written anywhere.

#include "vault/model/json_text.h"
#include "vault/passwords/password_generator.h"

namespace kiv::app {

inline constexpr const char* GENERATOR_KEY = "password_generator";

// The remembered options; the defaults for anything absent or unreadable, then brought into
// range (generator::normalized).
GeneratorOptions load_generator_options();
GeneratorOptions generator_options_from_json(const Json& value);
Json generator_options_to_json(const GeneratorOptions& options);

// Merges them into the settings file; throws as _save_config does.
void save_generator_options(const GeneratorOptions& options);

}  // namespace kiv::app

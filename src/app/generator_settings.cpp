#include "app/generator_settings.h"

#include "app/config.h"

namespace kiv::app {

namespace {

constexpr const char* CHARACTERS = "characters";
constexpr const char* PASSPHRASE = "passphrase";

bool flag(const Json& object, const char* key, bool fallback) {
    const auto it = object.find(key);
    return it != object.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

}  // namespace

GeneratorOptions generator_options_from_json(const Json& value) {
    GeneratorOptions o;
    if (!value.is_object()) return o;
    const auto mode = value.find("mode");
    if (mode != value.end() && mode->is_string() && mode->get<std::string>() == PASSPHRASE) {
        o.mode = GeneratorOptions::Mode::Passphrase;
    }
    if (const auto it = value.find("length"); it != value.end()) {
        o.length = _whole_number_setting(*it, o.length);
    }
    o.upper = flag(value, "upper", o.upper);
    o.lower = flag(value, "lower", o.lower);
    o.digits = flag(value, "digits", o.digits);
    o.symbols = flag(value, "symbols", o.symbols);
    o.exclude_ambiguous = flag(value, "exclude_ambiguous", o.exclude_ambiguous);
    if (const auto it = value.find("words"); it != value.end()) {
        o.words = _whole_number_setting(*it, o.words);
    }
    if (const auto it = value.find("separator"); it != value.end() && it->is_string()) {
        o.separator = it->get<std::string>();
    }
    o.capital_and_digits = flag(value, "capital_and_digits", o.capital_and_digits);
    return generator::normalized(o);
}

Json generator_options_to_json(const GeneratorOptions& raw) {
    const GeneratorOptions o = generator::normalized(raw);
    Json j = Json::object();
    j["mode"] = o.mode == GeneratorOptions::Mode::Passphrase ? PASSPHRASE : CHARACTERS;
    j["length"] = o.length;
    j["upper"] = o.upper;
    j["lower"] = o.lower;
    j["digits"] = o.digits;
    j["symbols"] = o.symbols;
    j["exclude_ambiguous"] = o.exclude_ambiguous;
    j["words"] = o.words;
    j["separator"] = o.separator;
    j["capital_and_digits"] = o.capital_and_digits;
    return j;
}

GeneratorOptions load_generator_options() {
    const Json config = _load_config();
    const auto it = config.find(GENERATOR_KEY);
    return generator_options_from_json(it != config.end() ? *it : Json());
}

void save_generator_options(const GeneratorOptions& options) {
    Json patch = Json::object();
    patch[GENERATOR_KEY] = generator_options_to_json(options);
    _save_config(patch);
}

}  // namespace kiv::app

#include "app/generator_settings.h"

#include <gtest/gtest.h>

namespace kiv::app {
namespace {

TEST(GeneratorSettings, UnreadableValuesTakeTheirDefaultsAndOthersStay) {
    const GeneratorOptions defaults;
    struct Case {
        const char* json;
        GeneratorOptions expected;
    };
    GeneratorOptions phrase = defaults;
    phrase.mode = GeneratorOptions::Mode::Passphrase;
    phrase.words = 8;
    phrase.separator = " ";
    GeneratorOptions clamped = defaults;
    clamped.length = 128;
    clamped.digits = false;
    GeneratorOptions lower_only = defaults;
    lower_only.upper = lower_only.digits = lower_only.symbols = false;
    const Case cases[] = {
        {"null", defaults},
        {"[1, 2]", defaults},
        {R"({"mode": "passphrase", "words": 8, "separator": " "})", phrase},
        {R"({"mode": "emoji", "length": "many", "upper": "yes", "separator": "_"})", defaults},
        {R"({"length": 5000, "digits": false})", clamped},
        {R"({"upper": false, "lower": false, "digits": false, "symbols": false})", lower_only},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(generator_options_from_json(Json::parse(c.json)), c.expected) << c.json;
    }
    EXPECT_EQ(generator_options_from_json(generator_options_to_json(phrase)), phrase);
}

}  // namespace
}  // namespace kiv::app

#pragma once

// Makes new passwords: random characters from chosen classes, or a passphrase of made-up words
// of romanised kana syllables. Every symbol is drawn from the operating system's secure source
// (RAND_bytes) by rejection sampling, so each is uniform over its alphabet; the strength is the
// exact entropy of the choices, not an estimate from the text.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vault/crypto/secret.h"

namespace kiv {

struct GeneratorOptions {
    enum class Mode { Characters, Passphrase };
    Mode mode = Mode::Characters;

    // Characters
    int length = 20;
    bool upper = true;
    bool lower = true;
    bool digits = true;
    bool symbols = true;
    bool exclude_ambiguous = false;

    // Passphrase
    int words = 5;
    std::string separator = "-";
    bool capital_and_digits = true;

    bool operator==(const GeneratorOptions&) const = default;
};

namespace generator {

inline constexpr int MIN_LENGTH = 8;
inline constexpr int MAX_LENGTH = 128;
inline constexpr int DEFAULT_LENGTH = 20;
inline constexpr int MIN_WORDS = 4;
inline constexpr int MAX_WORDS = 10;
inline constexpr int DEFAULT_WORDS = 5;
inline constexpr int MIN_SYLLABLES = 2;
// Fewer bits than this are weak, for the generator's strength line and for the check-up alike.
inline constexpr double WEAK_BELOW_BITS = 64;
inline constexpr int MAX_SYLLABLES = 4;
// The separators a passphrase may use.
inline constexpr std::string_view SEPARATORS[] = {"-", " ", "."};
// Left out on request: characters easily taken for one another.
inline constexpr std::string_view AMBIGUOUS = "0Oo1lI|`'\"";

inline constexpr std::string_view UPPER = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
inline constexpr std::string_view LOWER = "abcdefghijklmnopqrstuvwxyz";
inline constexpr std::string_view DIGITS = "0123456789";
inline constexpr std::string_view SYMBOLS = "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~";

// The syllables passphrase words are made of; no syllable's text is the start of another
// followed by a third, so every word reads back into its syllables one way only.
std::span<const std::string_view> syllables();

// The options brought into their ranges: lengths clamped, an unknown separator made "-", and
// the lower-case class turned on when no class is chosen.
GeneratorOptions normalized(GeneratorOptions options);

// The alphabet of each chosen class, ambiguous characters left out on request.
std::vector<std::string> character_classes(const GeneratorOptions& options);

// log2 of the number of equally likely results of the (normalized) options: every string of the
// chosen length over the chosen classes that holds each class at least once; or every sequence of
// words of 2 to 4 syllables (each word equally likely), times the word that takes the capital
// and the two digits.
double strength_bits(const GeneratorOptions& options);

// A uniform draw from [0, bound) (bound >= 1). Tests may replace the byte source.
using RandomBytes = std::function<bool(unsigned char* out, int size)>;
std::uint32_t uniform_below(std::uint32_t bound, const RandomBytes& bytes);

// A new password for the (normalized) options. Throws std::runtime_error when the system's
// random source fails.
Secret generate(const GeneratorOptions& options);
Secret generate(const GeneratorOptions& options, const RandomBytes& bytes);

}  // namespace generator

}  // namespace kiv

#include "vault/passwords/password_generator.h"

#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

namespace kiv::generator {

namespace {

// Romanised kana (Hepburn): the vowels, the plain and voiced rows, ya/yu/yo and wa. Each is a
// run of consonants ending in one vowel, or one vowel, so a word splits into syllables one way.
constexpr std::array<std::string_view, 67> SYLLABLES = {
    "a",  "i",   "u",   "e",  "o",                                  //
    "ka", "ki",  "ku",  "ke", "ko", "sa", "shi", "su", "se", "so",  //
    "ta", "chi", "tsu", "te", "to", "na", "ni",  "nu", "ne", "no",  //
    "ha", "hi",  "fu",  "he", "ho", "ma", "mi",  "mu", "me", "mo",  //
    "ra", "ri",  "ru",  "re", "ro", "ya", "yu",  "yo", "wa",        //
    "ga", "gi",  "gu",  "ge", "go", "za", "ji",  "zu", "ze", "zo",  //
    "da", "de",  "do",  "ba", "bi", "bu", "be",  "bo", "pa", "pi",  //
    "pu", "pe",  "po",
};

constexpr std::uint64_t pow_u64(std::uint64_t base, int exp) {
    std::uint64_t r = 1;
    for (int i = 0; i < exp; ++i)
        r *= base;
    return r;
}

constexpr std::uint64_t S = SYLLABLES.size();
// Words of 2, 3 and 4 syllables, all equally likely.
constexpr std::uint64_t WORDS_OF_2 = pow_u64(S, 2);
constexpr std::uint64_t WORDS_OF_3 = pow_u64(S, 3);
constexpr std::uint64_t WORDS_OF_4 = pow_u64(S, 4);
constexpr std::uint64_t WORD_COUNT = WORDS_OF_2 + WORDS_OF_3 + WORDS_OF_4;
static_assert(WORD_COUNT < (std::uint64_t{1} << 32));

bool system_random(unsigned char* out, int size) {
    return RAND_bytes(out, size) == 1;
}

std::string without_ambiguous(std::string_view alphabet) {
    std::string kept;
    for (char c : alphabet) {
        if (AMBIGUOUS.find(c) == std::string_view::npos) kept.push_back(c);
    }
    return kept;
}

bool holds_every_class(std::string_view password, const std::vector<std::string>& classes) {
    return std::all_of(classes.begin(), classes.end(), [&](const std::string& cls) {
        return password.find_first_of(cls) != std::string_view::npos;
    });
}

void append_word(Secret& out, std::uint32_t index) {
    int syllable_count = 2;
    std::uint64_t rest = index;
    if (rest >= WORDS_OF_2) {
        rest -= WORDS_OF_2;
        syllable_count = 3;
        if (rest >= WORDS_OF_3) {
            rest -= WORDS_OF_3;
            syllable_count = 4;
        }
    }
    for (int i = 0; i < syllable_count; ++i) {
        out.append(SYLLABLES[rest % S]);
        rest /= S;
    }
}

}  // namespace

std::span<const std::string_view> syllables() {
    return SYLLABLES;
}

GeneratorOptions normalized(GeneratorOptions options) {
    options.length = std::clamp(options.length, MIN_LENGTH, MAX_LENGTH);
    options.words = std::clamp(options.words, MIN_WORDS, MAX_WORDS);
    if (std::find(std::begin(SEPARATORS), std::end(SEPARATORS), options.separator) ==
        std::end(SEPARATORS)) {
        options.separator = std::string(SEPARATORS[0]);
    }
    if (!options.upper && !options.lower && !options.digits && !options.symbols) {
        options.lower = true;
    }
    return options;
}

std::vector<std::string> character_classes(const GeneratorOptions& options) {
    std::vector<std::string> classes;
    auto add = [&](bool chosen, std::string_view alphabet) {
        if (!chosen) return;
        classes.push_back(options.exclude_ambiguous ? without_ambiguous(alphabet)
                                                    : std::string(alphabet));
    };
    add(options.upper, UPPER);
    add(options.lower, LOWER);
    add(options.digits, DIGITS);
    add(options.symbols, SYMBOLS);
    return classes;
}

double strength_bits(const GeneratorOptions& raw) {
    const GeneratorOptions options = normalized(raw);
    if (options.mode == GeneratorOptions::Mode::Passphrase) {
        double bits = options.words * std::log2(static_cast<double>(WORD_COUNT));
        if (options.capital_and_digits) bits += std::log2(options.words * 100.0);
        return bits;
    }
    // Strings of length L over the union of the classes holding every class at least once, by
    // inclusion and exclusion over the classes left out: sum over subsets T of (-1)^|T| (N -
    // n_T)^L. Taken relative to N^L so that the terms stay within range.
    const auto classes = character_classes(options);
    std::size_t total = 0;
    for (const auto& c : classes)
        total += c.size();
    const long double n = static_cast<long double>(total);
    long double share = 0;
    for (unsigned mask = 0; mask < (1u << classes.size()); ++mask) {
        std::size_t left_out = 0;
        int sign = 1;
        for (std::size_t i = 0; i < classes.size(); ++i) {
            if (mask & (1u << i)) {
                left_out += classes[i].size();
                sign = -sign;
            }
        }
        share += sign * std::pow((n - static_cast<long double>(left_out)) / n,
                                 static_cast<long double>(options.length));
    }
    return static_cast<double>(options.length * std::log2(n) + std::log2(share));
}

std::uint32_t uniform_below(std::uint32_t bound, const RandomBytes& bytes) {
    if (bound <= 1) return 0;
    // The largest multiple of bound within 2^32; draws at or above it are drawn again.
    const std::uint64_t limit = (std::uint64_t{1} << 32) - ((std::uint64_t{1} << 32) % bound);
    for (;;) {
        std::array<unsigned char, 4> raw{};
        if (!bytes(raw.data(), static_cast<int>(raw.size()))) {
            throw std::runtime_error("the system's random source failed");
        }
        const std::uint64_t x = (std::uint64_t{raw[0]} << 24) | (std::uint64_t{raw[1]} << 16) |
                                (std::uint64_t{raw[2]} << 8) | raw[3];
        if (x < limit) return static_cast<std::uint32_t>(x % bound);
    }
}

Secret generate(const GeneratorOptions& options) {
    return generate(options, system_random);
}

Secret generate(const GeneratorOptions& raw, const RandomBytes& bytes) {
    const GeneratorOptions options = normalized(raw);
    Secret out;
    if (options.mode == GeneratorOptions::Mode::Passphrase) {
        out.reserve(static_cast<std::size_t>(options.words) * 16 + 2);
        const std::uint32_t capital =
            uniform_below(static_cast<std::uint32_t>(options.words), bytes);
        for (int w = 0; w < options.words; ++w) {
            if (w > 0) out.append(options.separator);
            const std::size_t start = out.size();
            append_word(out, uniform_below(static_cast<std::uint32_t>(WORD_COUNT), bytes));
            if (options.capital_and_digits && static_cast<std::uint32_t>(w) == capital) {
                char& first = out.data()[start];
                first = static_cast<char>(first - 'a' + 'A');
            }
        }
        if (options.capital_and_digits) {
            for (int i = 0; i < 2; ++i) {
                out.append(std::string_view(&DIGITS[uniform_below(10, bytes)], 1));
            }
        }
        return out;
    }
    // Every position uniform over the union; a draw that misses a class is drawn again whole, so
    // every string that holds each class is equally likely.
    const auto classes = character_classes(options);
    std::string alphabet;
    for (const auto& c : classes)
        alphabet += c;
    const auto length = static_cast<std::size_t>(options.length);
    out.reserve(length);
    do {
        out.resize(length);
        for (std::size_t i = 0; i < length; ++i) {
            out.data()[i] =
                alphabet[uniform_below(static_cast<std::uint32_t>(alphabet.size()), bytes)];
        }
    } while (!holds_every_class(out.view(), classes));
    return out;
}

}  // namespace kiv::generator

#include "vault/passwords/password_generator.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <deque>
#include <map>
#include <set>
#include <stdexcept>
#include <string>

#include "vault/passwords/generator_test_options.h"

namespace kiv {
namespace {

using Mode = GeneratorOptions::Mode;

// Feeds uniform_below the given 32-bit values, big-endian, one per request.
generator::RandomBytes scripted(std::deque<std::uint32_t> values) {
    return [values = std::move(values)](unsigned char* out, int size) mutable {
        if (size != 4 || values.empty()) return false;
        const std::uint32_t v = values.front();
        values.pop_front();
        out[0] = static_cast<unsigned char>(v >> 24);
        out[1] = static_cast<unsigned char>(v >> 16);
        out[2] = static_cast<unsigned char>(v >> 8);
        out[3] = static_cast<unsigned char>(v);
        return true;
    };
}

TEST(UniformBelow, DrawsAgainInsteadOfFoldingTheTopOfTheRange) {
    // 2^32 = 3 * 1431655765 + 1: the one value 0xFFFFFFFF would make 0 more likely than 1 or 2.
    EXPECT_EQ(generator::uniform_below(3, scripted({0xFFFFFFFFu, 5})), 2u);
    // 2^32 mod 10 = 6: the six values from 4294967290 up are drawn again.
    EXPECT_EQ(generator::uniform_below(10, scripted({4294967290u, 4294967295u, 17})), 7u);
    EXPECT_EQ(generator::uniform_below(10, scripted({4294967289u})), 9u);
    EXPECT_EQ(generator::uniform_below(1, scripted({})), 0u);
}

TEST(UniformBelow, AFailingSourceIsAnError) {
    EXPECT_THROW(generator::uniform_below(7, scripted({})), std::runtime_error);
    GeneratorOptions o;
    EXPECT_THROW(generator::generate(o, scripted({})), std::runtime_error);
}

TEST(Generator, OptionsAreBroughtIntoRange) {
    struct Case {
        GeneratorOptions in;
        int length, words;
        std::string separator;
        bool lower;
    };
    GeneratorOptions none;
    none.upper = none.lower = none.digits = none.symbols = false;
    GeneratorOptions tiny;
    tiny.length = 3;
    tiny.words = 1;
    tiny.separator = "_";
    GeneratorOptions huge;
    huge.length = 1000;
    huge.words = 99;
    huge.separator = " ";
    const Case cases[] = {
        {none, 20, 5, "-", true},
        {tiny, 8, 4, "-", true},
        {huge, 128, 10, " ", true},
    };
    for (const auto& c : cases) {
        const auto n = generator::normalized(c.in);
        EXPECT_EQ(n.length, c.length);
        EXPECT_EQ(n.words, c.words);
        EXPECT_EQ(n.separator, c.separator);
        EXPECT_EQ(n.lower, c.lower);
    }
}

// The number of strings of the given length that hold every class, counted by a walk over which
// classes have appeared so far (independent of the inclusion-exclusion the generator uses).
double bits_by_walk(const std::vector<std::string>& classes, int length) {
    const std::size_t states = std::size_t{1} << classes.size();
    std::vector<long double> count(states, 0);
    count[0] = 1;
    for (int i = 0; i < length; ++i) {
        std::vector<long double> next(states, 0);
        for (std::size_t s = 0; s < states; ++s) {
            for (std::size_t c = 0; c < classes.size(); ++c) {
                next[s | (std::size_t{1} << c)] += count[s] * classes[c].size();
            }
        }
        count.swap(next);
    }
    return static_cast<double>(std::log2(count[states - 1]));
}

TEST(Generator, StrengthIsTheExactCountOfPossibleResults) {
    std::vector<GeneratorOptions> options;
    for (int length : {8, 20, 57, 128}) {
        for (unsigned classes = 1; classes < 16; ++classes) {
            for (bool ambiguous : {false, true}) {
                options.push_back(test::character_options(classes, length, ambiguous));
            }
        }
    }
    for (const auto& o : options) {
        const double expected = bits_by_walk(generator::character_classes(o), o.length);
        EXPECT_NEAR(generator::strength_bits(o), expected, 1e-6 * expected)
            << "length " << o.length << " upper " << o.upper << " lower " << o.lower << " digits "
            << o.digits << " symbols " << o.symbols;
    }
    // Digits alone: 10^8.
    GeneratorOptions digits;
    digits.upper = digits.lower = digits.symbols = false;
    digits.length = 8;
    EXPECT_NEAR(generator::strength_bits(digits), 8 * std::log2(10.0), 1e-9);

    // A passphrase: every word of 2, 3 or 4 syllables, then which word takes the capital and the
    // two digits.
    const double syllables = static_cast<double>(generator::syllables().size());
    const double words = syllables * syllables * (1 + syllables + syllables * syllables);
    GeneratorOptions phrase;
    phrase.mode = Mode::Passphrase;
    phrase.words = 4;
    phrase.capital_and_digits = false;
    EXPECT_NEAR(generator::strength_bits(phrase), 4 * std::log2(words), 1e-9);
    phrase.words = 6;
    phrase.capital_and_digits = true;
    EXPECT_NEAR(generator::strength_bits(phrase), 6 * std::log2(words) + std::log2(600.0), 1e-9);
}

TEST(Generator, AmbiguousCharactersAreLeftOut) {
    GeneratorOptions o;
    o.exclude_ambiguous = true;
    o.length = 128;
    for (int i = 0; i < 200; ++i) {
        const Secret pw = generator::generate(o);
        ASSERT_EQ(pw.size(), 128u);
        EXPECT_EQ(pw.view().find_first_of(generator::AMBIGUOUS), std::string_view::npos)
            << pw.view();
    }
    for (const auto& cls : generator::character_classes(o)) {
        EXPECT_EQ(cls.find_first_of(generator::AMBIGUOUS), std::string::npos) << cls;
    }
}

// Over many draws from the system's source every character of a class turns up about equally
// often, and every password holds every chosen class. The bounds are some ten standard
// deviations wide: they hold for any honest source and fail for a biased or missing class.
TEST(Generator, CharactersAreUniformWithinEachClassAndEveryClassAppears) {
    GeneratorOptions o;  // all four classes, length 20
    const auto classes = generator::character_classes(o);
    std::map<char, int> seen;
    constexpr int DRAWS = 10000;
    for (int i = 0; i < DRAWS; ++i) {
        const Secret pw = generator::generate(o);
        ASSERT_EQ(pw.size(), 20u);
        for (const auto& cls : classes) {
            ASSERT_NE(pw.view().find_first_of(cls), std::string_view::npos) << "missing " << cls;
        }
        for (char c : pw.view())
            ++seen[c];
    }
    std::size_t alphabet = 0;
    for (const auto& cls : classes)
        alphabet += cls.size();
    ASSERT_EQ(seen.size(), alphabet);
    const double overall = 20.0 * DRAWS / static_cast<double>(alphabet);
    for (const auto& cls : classes) {
        double mean = 0;
        for (char c : cls)
            mean += seen[c];
        mean /= static_cast<double>(cls.size());
        // Classes differ a little by design (a draw missing a small class is drawn again).
        EXPECT_NEAR(mean, overall, 0.25 * overall) << cls;
        for (char c : cls)
            EXPECT_NEAR(seen[c], mean, 0.15 * mean) << "character " << c;
    }
}

TEST(Generator, PassphrasesAreWordsOfSyllablesWithOneCapitalAndTwoDigits) {
    // Every syllable is a run of consonants closed by one vowel, or a lone vowel, and no two are
    // the same: so a word reads back into its syllables one way only, and no two draws give the
    // same text.
    const std::string vowels = "aiueo";
    std::set<std::string_view> distinct;
    for (std::string_view s : generator::syllables()) {
        ASSERT_FALSE(s.empty());
        EXPECT_NE(vowels.find(s.back()), std::string::npos) << s;
        EXPECT_EQ(s.substr(0, s.size() - 1).find_first_of(vowels), std::string_view::npos) << s;
        EXPECT_TRUE(distinct.insert(s).second) << s;
    }

    for (std::string sep : {"-", " ", "."}) {
        GeneratorOptions o;
        o.mode = Mode::Passphrase;
        o.words = 7;
        o.separator = sep;
        for (int i = 0; i < 100; ++i) {
            const std::string pw(generator::generate(o).view());
            ASSERT_GE(pw.size(), 2u);
            EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(pw[pw.size() - 1])) &&
                        std::isdigit(static_cast<unsigned char>(pw[pw.size() - 2])))
                << pw;
            std::vector<std::string> words;
            std::size_t start = 0;
            const std::string body = pw.substr(0, pw.size() - 2);
            for (std::size_t at; (at = body.find(sep, start)) != std::string::npos;
                 start = at + 1) {
                words.push_back(body.substr(start, at - start));
            }
            words.push_back(body.substr(start));
            ASSERT_EQ(words.size(), 7u) << pw;
            int capitals = 0;
            for (std::string w : words) {
                if (std::isupper(static_cast<unsigned char>(w[0]))) {
                    ++capitals;
                    w[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(w[0])));
                }
                // Split greedily at each vowel: two to four known syllables.
                int count = 0;
                std::size_t from = 0;
                for (std::size_t k = 0; k < w.size(); ++k) {
                    if (vowels.find(w[k]) == std::string::npos) continue;
                    EXPECT_TRUE(distinct.count(std::string_view(w).substr(from, k + 1 - from)))
                        << w;
                    from = k + 1;
                    ++count;
                }
                EXPECT_EQ(from, w.size()) << w;
                EXPECT_GE(count, 2) << w;
                EXPECT_LE(count, 4) << w;
            }
            EXPECT_EQ(capitals, 1) << pw;
        }
    }
    GeneratorOptions plain;
    plain.mode = Mode::Passphrase;
    plain.capital_and_digits = false;
    const std::string pw(generator::generate(plain).view());
    EXPECT_EQ(pw.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"), std::string::npos) << pw;
}

}  // namespace
}  // namespace kiv

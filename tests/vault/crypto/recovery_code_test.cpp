#include "vault/crypto/recovery_code.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>

namespace kiv::vault {
namespace {

TEST(RecoveryCode, GeneratedCodeHasFourGroupsOfFiveAlphabetSymbols) {
    std::set<std::string> seen;
    for (int n = 0; n < 200; ++n) {
        const Secret code = generate_recovery_code();
        const std::string text(code.view());
        ASSERT_EQ(text.size(), 23u) << text;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (i % 6 == 5) {
                EXPECT_EQ(text[i], '-') << text;
            } else {
                EXPECT_NE(RECOVERY_CODE_ALPHABET.find(text[i]), std::string_view::npos) << text;
            }
        }
        // Already in normal form.
        EXPECT_EQ(normalize_recovery_code(text).view(), text);
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 200u);
}

TEST(RecoveryCode, EverySymbolAndPositionIsDrawnEvenly) {
    // 4000 codes give 80000 symbols: each of the 32 expected 2500 times overall and 125 times in
    // each of the 20 positions. A symbol never drawn, or one drawn far too often, shows a bias.
    constexpr int kCodes = 4000;
    std::array<int, 32> overall{};
    std::array<std::array<int, 32>, 20> per_position{};
    for (int n = 0; n < kCodes; ++n) {
        const Secret code = generate_recovery_code();
        int position = 0;
        for (const char c : code.view()) {
            if (c == '-') continue;
            const auto symbol = RECOVERY_CODE_ALPHABET.find(c);
            ++overall[symbol];
            ++per_position[static_cast<std::size_t>(position++)][symbol];
        }
    }
    double chi_square = 0;
    for (const int count : overall) {
        chi_square += (count - 2500.0) * (count - 2500.0) / 2500.0;
    }
    // 31 degrees of freedom: the 99.99th percentile is about 70.
    EXPECT_LT(chi_square, 70.0);
    for (const auto& counts : per_position) {
        for (const int count : counts) {
            EXPECT_GT(count, 60);
            EXPECT_LT(count, 200);
        }
    }
}

TEST(RecoveryCode, NormalizationTable) {
    struct Case {
        std::string input;
        std::string expected;
    };
    const Case cases[] = {
        {"ABCDE-FGHJK-LMNPQ-RSTUV", "ABCDE-FGHJK-LMNPQ-RSTUV"},
        {"abcde fghjk lmnpq rstuv", "ABCDE-FGHJK-LMNPQ-RSTUV"},
        {"abcdefghjklmnpqrstuv", "ABCDE-FGHJK-LMNPQ-RSTUV"},
        {"AB-CDEFG-HJ-KLMNPQR-STUV", "ABCDE-FGHJK-LMNPQ-RSTUV"},
        {"  ABCDE\t-FGHJK\n", "ABCDE-FGHJK"},
        {"ABCDE-FGHJK-LMNPQ-RSTUVW", "ABCDE-FGHJK-LMNPQ-RSTUV-W"},  // one symbol too many
        {"ABCDE-FGHJK-LMNPQ-RSTU", "ABCDE-FGHJK-LMNPQ-RSTU"},       // one too few
        {"IO01ABC", "ABC"},                                         // look-alikes are not symbols
        {"ＡＢＣＤＥ－ＦＧＨＪＫ", ""},                             // full-width letters drop
        {"２３４５６", ""},
        {"straße", "STRAS-SE"},  // ß upper-cases to SS
        {"ﬁx", "FX"},            // the ligature becomes F and I, and I is no symbol
        {"ŉ", "N"},              // upper-cases to ʼN
        {"---", ""},
        {"", ""},
        {"パスワード", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(normalize_recovery_code(c.input).view(), c.expected) << c.input;
    }
}

}  // namespace
}  // namespace kiv::vault

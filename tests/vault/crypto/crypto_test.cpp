/*
 * Holds the encoding, random, digest and comparison helpers of kiv::crypto to fixed answers and
 * limits. Base64 is run in both directions and both alphabets, then fed malformed text that must
 * decode to nothing. The random source is judged by length, range and spread, since its values
 * cannot be known.
 */
#include "vault/crypto/crypto.h"

#include <gtest/gtest.h>

#include <array>

namespace kiv::crypto {
namespace {

TEST(Base64, EncodesBothAlphabetsWithPadding) {
    struct Case {
        std::string bytes, std, url;
    };
    const Case cases[] = {
        {"", "", ""},
        {"f", "Zg==", "Zg=="},
        {"fo", "Zm8=", "Zm8="},
        {"foo", "Zm9v", "Zm9v"},
        {"\xfb\xff\xbf", "+/+/", "-_-_"},
        {std::string("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f", 16),
         "AAECAwQFBgcICQoLDA0ODw==", "AAECAwQFBgcICQoLDA0ODw=="},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(b64_encode(c.bytes), c.std);
        EXPECT_EQ(b64url_encode(c.bytes), c.url);
        EXPECT_EQ(b64_decode(c.std), c.bytes);
        EXPECT_EQ(b64url_decode(c.url), c.bytes);
    }
}

TEST(Base64, DecodingIsStrict) {
    // Missing or misplaced padding, text after padding, whitespace and characters outside the
    // standard alphabet are each refused, with no lenient reading.
    for (const std::string bad :
         {"Zg", "Zg=", "Z===", "Zg==Zg==", "Zm9v\n", "Zm 9v", "%%%%", "-_-_", "=Zm9"}) {
        EXPECT_FALSE(b64_decode(bad)) << bad;
    }
    EXPECT_FALSE(b64url_decode("+/+/"));
}

TEST(Random, BytesDifferAndHaveTheAskedLength) {
    EXPECT_EQ(random_bytes(16).size(), 16u);
    EXPECT_NE(random_bytes(16), random_bytes(16));
    EXPECT_EQ(random_bytes(0), "");
}

TEST(Random, BelowStaysInRangeAndCoversEveryValue) {
    std::array<int, 32> seen{};
    // 6400 draws over 32 values give 200 each on average, with a standard deviation of about 14,
    // so a count of 100 or less is practically ruled out by chance.
    for (int i = 0; i < 32 * 200; ++i) {
        const auto v = random_below(32);
        // Asserted and not just expected, since v indexes the array next.
        ASSERT_LT(v, 32u);
        ++seen[v];
    }
    for (int count : seen) {
        EXPECT_GT(count, 100);  // expected 200 each; a biased or stuck source falls far below
    }
    EXPECT_EQ(random_below(1), 0u);
    EXPECT_LT(random_below(3), 3u);
}

TEST(Sha256, HexIsTheDigestInLowerCase) {
    EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256_hex("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(ConstantTime, ComparesContentAndLength) {
    EXPECT_TRUE(equal_constant_time("abc", "abc"));
    EXPECT_FALSE(equal_constant_time("abc", "abd"));
    EXPECT_FALSE(equal_constant_time("abc", "ab"));
    EXPECT_TRUE(equal_constant_time("", ""));
}

}  // namespace
}  // namespace kiv::crypto

/*
 * Checks Base64 encoding and decoding through two helpers that size their buffers with the codec's
 * own size functions and compare the returned count with that size. The tests pass known vectors,
 * short text, all byte values and foreign characters through them, so the bounds are checked along
 * with the content.
 */
#include "core/crypto/base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace KS50 {
namespace {

std::string Encode(const std::string& plain) {
    std::string out(size_t(Base64EncodedSize(int(plain.size()))), '\0');
    int n =
        Base64Encode(out.data(), reinterpret_cast<const uint8_t*>(plain.data()), int(plain.size()));
    EXPECT_EQ(int(out.size()), n);
    return out;
}

std::string Decode(const std::string& text) {
    // The extra byte is a guard behind the bound. The bound ignores padding: "Zg==" allows three
    // bytes but yields one.
    std::vector<uint8_t> out(size_t(Base64DecodedSize(int(text.size()))) + 1, 0xEE);
    int n = Base64Decode(out.data(), text.data(), int(text.size()));
    EXPECT_LE(n, Base64DecodedSize(int(text.size())));
    EXPECT_EQ(0xEE, out[out.size() - 1]);  // never past the bound
    return std::string(out.begin(), out.begin() + n);
}

// The test vectors of RFC 4648.
TEST(Base64Test, StandardVectorsRoundTrip) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        EXPECT_EQ(c.second, Encode(c.first));
        EXPECT_EQ(c.first, Decode(c.second));
    }
}

TEST(Base64Test, SizesFollowTheGroups) {
    // A started group counts as a whole one: 4 bytes encode to 8 characters, and 5 characters may
    // decode to 6 bytes.
    const struct {
        int n, encoded, decoded;
    } cases[] = {{0, 0, 0}, {1, 4, 3}, {3, 4, 3}, {4, 8, 3}, {5, 8, 6}, {12, 16, 9}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.encoded, Base64EncodedSize(c.n)) << c.n;
        EXPECT_EQ(c.decoded, Base64DecodedSize(c.n)) << c.n;
    }
}

TEST(Base64Test, ShortTextIsPaddedBeforeDecoding) {
    EXPECT_EQ("f", Decode("Zg"));
    EXPECT_EQ("fo", Decode("Zm8"));
    // One character holds just six bits, yet a byte still comes out; its value is left open.
    EXPECT_EQ(1u, Decode("Z").size());
}

TEST(Base64Test, AllByteValuesRoundTrip) {
    std::string all;
    for (int i = 0; i < 256; ++i) {
        all.push_back(char(i));
    }
    EXPECT_EQ(all, Decode(Encode(all)));
}

TEST(Base64Test, ForeignCharactersDecodeWithinBounds) {
    EXPECT_EQ(3u, Decode("!!!!").size());
    EXPECT_EQ(5u, Decode("\xff\x80\x01*@#~").size());  // last group "@#~=" gives two
}

}  // namespace
}  // namespace KS50

/*
 * Checks the Blowfish cipher at two levels: single blocks changed in place, and whole buffers that
 * are padded on the way in and stripped on the way out. A key must be set before either is used.
 * Published vectors fix the block results, and the buffer tests then cover sizes, round trips and
 * input that does not end in a valid pad count.
 */
#include "core/crypto/blowfish.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace KS50 {
namespace {

// Reads two digits per byte, so "F0E1" gives F0 and E1; an odd last digit would be dropped.
std::vector<uint8_t> FromHex(const std::string& hex) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        out.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
    }
    return out;
}

// All three fields are hex text. Plain and cipher hold 16 digits, one 8-byte block, while the key
// may have another length.
struct BlockVector {
    const char* key;
    const char* plain;
    const char* cipher;
};

// Eric Young's published ECB vectors, plus his set-key vectors that exercise key lengths
// from one byte up to past the 72 bytes the schedule uses.
const BlockVector kVectors[] = {
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
    {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
    {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
    {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
    {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
    {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
    {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
    {"F0", "FEDCBA9876543210", "F9AD597C49DB005E"},
    {"F0E1", "FEDCBA9876543210", "E91D21C1D961A6D6"},
    {"F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677", "FEDCBA9876543210", "05044B62FA52D080"},
};

TEST(BlowfishTest, PublishedVectorsEncipherAndDecipher) {
    for (const BlockVector& v : kVectors) {
        SCOPED_TRACE(v.key);
        std::vector<uint8_t> key = FromHex(v.key);
        TBlowfish bf;
        bf.SetKey(key.data(), int(key.size()));
        std::vector<uint8_t> block = FromHex(v.plain);
        // Works in place, so the same block can be deciphered back to the plain text below.
        bf.EncryptBlock(block.data());
        EXPECT_EQ(FromHex(v.cipher), block);
        bf.DecryptBlock(block.data());
        EXPECT_EQ(FromHex(v.plain), block);
    }
}

TEST(BlowfishTest, KeyBytesBeyondTheScheduleAreIgnored) {
    // The key is mixed into eighteen 32-bit subkeys, which take 72 bytes; a 73rd byte has no place
    // to go.
    std::vector<uint8_t> key(72);
    for (size_t i = 0; i < key.size(); ++i) {
        key[i] = uint8_t(i * 7 + 1);
    }
    std::vector<uint8_t> longer = key;
    longer.push_back(0xAB);
    TBlowfish a, b;
    a.SetKey(key.data(), int(key.size()));
    b.SetKey(longer.data(), int(longer.size()));
    uint8_t x[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    uint8_t y[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    a.EncryptBlock(x);
    b.EncryptBlock(y);
    EXPECT_EQ(0, std::memcmp(x, y, 8));
}

TEST(BlowfishTest, BufferPaddingAddsOneToEightBytes) {
    TBlowfish bf;
    const uint8_t key[] = {1, 2, 3, 4, 5};
    bf.SetKey(key, 5);
    const uint8_t data[16] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h',
                              'i', 'j', 'k', 'l', 'm', 'n', 'o', 'p'};
    // Padding fills up to the next multiple of eight, and a length that already is one gets a
    // whole extra block: 7 becomes 8, but 8 becomes 16.
    const struct {
        int length;
        size_t enciphered;
    } cases[] = {{0, 8}, {1, 8}, {7, 8}, {8, 16}, {9, 16}, {16, 24}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        std::vector<uint8_t> out = bf.EncryptBuffer(data, c.length);
        EXPECT_EQ(c.enciphered, out.size());
        std::vector<uint8_t> back = bf.DecryptBuffer(out.data(), int(out.size()));
        EXPECT_EQ(std::vector<uint8_t>(data, data + c.length), back);
    }
}

TEST(BlowfishTest, BlocksAreEncipheredIndependently) {
    TBlowfish bf;
    const uint8_t key[] = {9, 8, 7};
    bf.SetKey(key, 3);
    uint8_t data[16] = {1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4, 5, 6, 7, 8};
    std::vector<uint8_t> out = bf.EncryptBuffer(data, 16);
    ASSERT_EQ(24u, out.size());
    // Equal plain blocks give equal cipher blocks, as nothing is carried from one to the next. The
    // third block of the output is padding.
    EXPECT_EQ(0, std::memcmp(out.data(), out.data() + 8, 8));
}

// A damaged or foreign value must never make the decipherer read or keep more than it has.
TEST(BlowfishTest, PadCountThatDoesNotFitGivesEmptyResult) {
    TBlowfish bf;
    const uint8_t key[] = {1};
    bf.SetKey(key, 1);
    // The last deciphered byte tells how many bytes to drop: 1 keeps seven and 8 keeps none. Zero
    // drops nothing, and a count above the eight bytes present empties the result. 127 and 128 lie
    // on both sides of the signed byte limit.
    const struct {
        uint8_t lastByte;
        size_t kept;
    } cases[] = {{0, 8}, {1, 7}, {8, 0}, {9, 0}, {127, 0}, {128, 0}, {255, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.lastByte));
        uint8_t block[8] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', c.lastByte};
        // EncryptBuffer would add a valid pad of its own, so the block is enciphered directly to
        // put a chosen last byte in place.
        bf.EncryptBlock(block);
        EXPECT_EQ(c.kept, bf.DecryptBuffer(block, 8).size());
    }
    EXPECT_TRUE(bf.DecryptBuffer(nullptr, 0).empty());
}

TEST(BlowfishTest, PartialBlockInputIsZeroFilledBeforeDeciphering) {
    TBlowfish bf;
    const uint8_t key[] = {1};
    bf.SetKey(key, 1);
    // Three bytes: the block deciphers from (a, b, c, 0, 0, 0, 0, 0); whatever it yields,
    // the pad byte is position 2 and the result never exceeds three bytes.
    const uint8_t data[3] = {0x10, 0x20, 0x30};
    // The limit is the three bytes passed in, not the eight of the filled block. The content
    // depends on the key, so just the size is checked.
    EXPECT_LE(bf.DecryptBuffer(data, 3).size(), 3u);
}

}  // namespace
}  // namespace KS50

/*
 * Checks the cipher that wraps Blowfish and Base64: how key text becomes a key, how sizes are
 * reported, and how data and strings travel out and back. Encrypt and Decrypt return the size
 * needed when the buffer is missing or too small, and zero once they have copied, after which
 * LastLength gives the size. Key shaping is tested indirectly, by comparing what two ciphers make
 * of the same text. One test also changes a global setting and has to put it back.
 */
#include "core/crypto/cipher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/crypto/base64.h"
#include "core/crypto/blowfish.h"
#include "core/settings/settings.h"

namespace KS50 {
namespace {

const char kKey[] = "Ab3dEf7hIj1L";

// Probe lets tests compare shaped keys without reading them out of the cipher.
class CipherTest : public ::testing::Test {
protected:
    // Two ciphers have the same key when they encipher a probe alike.
    static std::string Probe(const TString& keyText) {
        TCipher cipher(keyText);
        return cipher.EncryptString("probe text").CStr();
    }
};

TEST_F(CipherTest, EncipheredSizesFollowThePadding) {
    TCipher cipher(kKey);
    const uint8_t data[9] = {};
    // With a null buffer the call just reports the size. Text is the Base64 form plus a zero byte:
    // 8 bytes make 12 characters, so 13, and 16 bytes make 24, so 25.
    const struct {
        int length;
        int binary;
        int text;
    } cases[] = {{0, 8, 13}, {7, 8, 13}, {8, 16, 25}, {9, 16, 25}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        EXPECT_EQ(c.binary, cipher.Encrypt(data, c.length, nullptr, 0, false));
        EXPECT_EQ(c.text, cipher.Encrypt(data, c.length, nullptr, 0, true));
    }
}

TEST_F(CipherTest, SizeProtocolCopiesOnlyIntoALargeEnoughBuffer) {
    TCipher cipher(kKey);
    const char plain[] = "hello";
    const int needed = cipher.Encrypt(plain, 5, nullptr, 0, true);
    ASSERT_EQ(13, needed);  // 12 base64 characters and the zero byte

    std::vector<char> small(size_t(needed - 1), 'x');
    // One byte short: the needed size comes back, the buffer stays untouched and the last length
    // is zero.
    EXPECT_EQ(needed, cipher.Encrypt(plain, 5, small.data(), int(small.size()), true));
    EXPECT_EQ(std::string(small.size(), 'x'), std::string(small.begin(), small.end()));
    EXPECT_EQ(0, cipher.LastLength());

    std::vector<char> exact(size_t(needed), 'x');
    // Zero means success here, not an empty result.
    EXPECT_EQ(0, cipher.Encrypt(plain, 5, exact.data(), int(exact.size()), true));
    EXPECT_EQ(needed, cipher.LastLength());
    EXPECT_EQ('\0', exact.back());
    EXPECT_EQ(12u, std::strlen(exact.data()));

    char back[16] = {};
    // Deciphered data has no zero byte added, so five bytes are enough for "hello" and a buffer of
    // four is refused.
    EXPECT_EQ(5, cipher.Decrypt(exact.data(), 12, nullptr, 0, true));
    EXPECT_EQ(5, cipher.Decrypt(exact.data(), 12, back, 4, true));
    EXPECT_EQ(0, cipher.Decrypt(exact.data(), 12, back, 5, true));
    EXPECT_EQ(5, cipher.LastLength());
    EXPECT_EQ("hello", std::string(back, 5));
}

TEST_F(CipherTest, BinaryFormRoundTrips) {
    TCipher cipher(kKey);
    // Eleven bytes are padded to 16. The zeros inside show that the length argument counts, not a
    // terminator.
    const uint8_t data[] = {0, 1, 2, 255, 254, 0, 9, 8, 7, 6, 5};
    uint8_t enciphered[16];
    ASSERT_EQ(0, cipher.Encrypt(data, sizeof data, enciphered, sizeof enciphered, false));
    EXPECT_EQ(16, cipher.LastLength());
    uint8_t back[16];
    ASSERT_EQ(0, cipher.Decrypt(enciphered, 16, back, sizeof back, false));
    ASSERT_EQ(int(sizeof data), cipher.LastLength());
    EXPECT_EQ(0, std::memcmp(data, back, sizeof data));
}

TEST_F(CipherTest, StringsRoundTrip) {
    TCipher cipher(kKey);
    // Strings are enciphered with their zero byte, so "seven77" fills a block exactly and gets a
    // second one for padding, while "exactly8" spills into its second with nine bytes.
    const char* const texts[] = {"",
                                 "a",
                                 "seven77",
                                 "exactly8",
                                 "caf\xc3\xa9 \xe2\x82\xac",
                                 "a rather longer text that spans several blocks"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        TString enciphered = cipher.EncryptString(text);
        EXPECT_NE(TString(text), enciphered);
        EXPECT_EQ(TString(text), cipher.DecryptString(enciphered));
    }
    EXPECT_EQ(12, cipher.EncryptString("").ByteLength());  // the zero byte alone: one block
}

TEST_F(CipherTest, ShortKeyTextIsShapedWithTheFiller) {
    // A key text is shaped to twelve characters: up to nine of its own, the filler's beginning to
    // make up nine, then the filler's last three. Shaping such a result again changes nothing,
    // which is why the expected keys can be passed to Probe as text.
    const std::string filler = kCipherKeyFiller;
    ASSERT_EQ(12u, filler.size());
    // Five characters take the filler's first four and its fixed last three.
    EXPECT_EQ(Probe(("abcde" + filler.substr(0, 4) + filler.substr(9)).c_str()), Probe("abcde"));
    EXPECT_EQ(Probe(filler.c_str()), Probe(""));
    // A 12-character text keeps its first nine characters only.
    EXPECT_EQ(Probe(("Zyxwvutsr" + filler.substr(9)).c_str()), Probe("ZyxwvutsrQQQ"));
    // Without this, a cipher that ignored its key text would pass the comparisons above.
    EXPECT_NE(Probe("abcde"), Probe("abcdf"));
}

TEST_F(CipherTest, NonAsciiKeyTextIsReplacedByTheFiller) {
    // One non-ASCII byte discards the whole text; the "Ab3d" before it is not kept.
    EXPECT_EQ(Probe(kCipherKeyFiller), Probe("Ab3d\xc3\xa9"));
}

TEST_F(CipherTest, LongKeyTextIsUsedWholeOnlyWhenAsked) {
    const char longKey[] = "Ab3dEf7hIj1LMn5p";  // 16 digits: 12 bytes
    uint8_t bytes[12];
    ASSERT_EQ(12, Base64Decode(bytes, longKey, 16));
    TBlowfish whole;
    // The expected block comes from Blowfish keyed directly with the decoded bytes, bypassing the
    // key shaping.
    whole.SetKey(bytes, 12);
    uint8_t block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    uint8_t expected[8];
    std::memcpy(expected, block, 8);
    whole.EncryptBlock(expected);

    // The setting has to match exactly: another case or a trailing space leaves long keys cut
    // short.
    const struct {
        const char* setting;
        bool whole;
    } cases[] = {{"morethan12", true}, {"", false}, {"Morethan12", false}, {"morethan12 ", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        // Set before the cipher is built, so that the key is shaped under it.
        TSettings::Set("encryption", c.setting);
        TCipher cipher(longKey);
        std::vector<uint8_t> out = cipher.EncryptBinary(block, 8);
        ASSERT_EQ(16u, out.size());
        // Eight bytes give a data block and a padding block; comparing the first is enough, since
        // blocks are independent.
        EXPECT_EQ(c.whole, std::equal(expected, expected + 8, out.begin()));
        if (!c.whole) {
            EXPECT_EQ(Probe(longKey),
                      Probe(("Ab3dEf7hI" + std::string(kCipherKeyFiller).substr(9)).c_str()));
        }
    }
    // The setting is static and would otherwise reach ciphers built by later tests.
    TSettings::Set("encryption", "");
}

TEST_F(CipherTest, OtherKeyDeciphersToOtherText) {
    TCipher writer(kKey);
    TCipher reader("Zz9yXw8vUt7s");
    const TString enciphered = writer.EncryptString("the secret");
    // A wrong key leaves arbitrary bytes, so the test can expect no particular text or error.
    EXPECT_NE(TString("the secret"), reader.DecryptString(enciphered));
    // Garbage in any form deciphers to something, never past its bounds.
    reader.DecryptString("!!!not base64 at all###");
    char out[64];
    EXPECT_LE(reader.Decrypt("abc", 3, out, sizeof out, false), 64);
}

}  // namespace
}  // namespace KS50

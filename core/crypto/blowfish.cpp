/*
 * Enciphers and deciphers 8-byte blocks with Blowfish, and whole buffers with padding. The
 * constructor and SetKey fill two tables, the subkeys and the S-boxes; every block operation only
 * reads them. Buffers pass block by block through EncryptBlock or DecryptBlock, which turn the
 * bytes into two words, run the rounds and write the words back. SetKey must come before the data
 * it is meant for, and both directions need the same key.
 */
#include "core/crypto/blowfish.h"

#include <algorithm>
#include <cstring>

#include "core/crypto/blowfish_tables.h"

namespace KS50 {

namespace {

constexpr int kSBoxWords = 4 * 256;
constexpr int kPWords = kBlowfishRounds + 2;
// The schedule mixes the key into 18 words of 4 bytes, so 72 key bytes are the most it can take
// in.
constexpr int kMaxKeyBytes = kPWords * 4;

uint32_t ReadWord(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

void WriteWord(uint8_t* p, uint32_t w) {
    p[0] = uint8_t(w >> 24);
    p[1] = uint8_t(w >> 16);
    p[2] = uint8_t(w >> 8);
    p[3] = uint8_t(w);
}

}  // namespace

TBlowfish::TBlowfish()
    : sboxes_(std::make_unique<uint32_t[]>(kSBoxWords)),
      parray_(std::make_unique<uint32_t[]>(kPWords)) {
    std::memcpy(parray_.get(), kBlowfishInitialP, sizeof(kBlowfishInitialP));
    std::memcpy(sboxes_.get(), kBlowfishInitialS, sizeof(kBlowfishInitialS));
}

TBlowfish::~TBlowfish() = default;

uint32_t TBlowfish::Feistel(uint32_t x) const {
    const uint32_t* s = sboxes_.get();
    // The sums wrap at 32 bits by design of the cipher, and the add, xor, add order is fixed.
    uint32_t h = s[x >> 24] + s[256 + ((x >> 16) & 0xff)];
    return (h ^ s[512 + ((x >> 8) & 0xff)]) + s[768 + (x & 0xff)];
}

void TBlowfish::EncryptWords(uint32_t& left, uint32_t& right) const {
    const uint32_t* p = parray_.get();
    uint32_t l = left;
    uint32_t r = right;
    // Each pass does two rounds with the halves trading roles, which saves a swap per round; the
    // halves cross over once, after the loop.
    for (int i = 0; i < kBlowfishRounds; i += 2) {
        l ^= p[i];
        r ^= Feistel(l);
        r ^= p[i + 1];
        l ^= Feistel(r);
    }
    left = r ^ p[kBlowfishRounds + 1];
    right = l ^ p[kBlowfishRounds];
}

void TBlowfish::DecryptWords(uint32_t& left, uint32_t& right) const {
    const uint32_t* p = parray_.get();
    uint32_t l = left;
    uint32_t r = right;
    // The same rounds with the subkeys in reverse: 17 down to 2 here, then 1 and 0 in the final
    // step.
    for (int i = kBlowfishRounds + 1; i > 1; i -= 2) {
        l ^= p[i];
        r ^= Feistel(l);
        r ^= p[i - 1];
        l ^= Feistel(r);
    }
    left = r ^ p[0];
    right = l ^ p[1];
}

void TBlowfish::SetKey(const uint8_t* bytes, int length) {
    // The key is mixed into fresh tables; without this reset a second SetKey would build on the
    // first key.
    std::memcpy(parray_.get(), kBlowfishInitialP, sizeof(kBlowfishInitialP));
    std::memcpy(sboxes_.get(), kBlowfishInitialS, sizeof(kBlowfishInitialS));

    if (bytes != nullptr && length > 0) {
        const int used = std::min(length, kMaxKeyBytes);
        int k = 0;
        for (int i = 0; i < kPWords; ++i) {
            uint32_t word = 0;
            for (int b = 0; b < 4; ++b) {
                word = (word << 8) | bytes[k];
                // The key repeats without a gap: with 9 bytes, the third word takes bytes 8, 0, 1
                // and 2.
                k = (k + 1) % used;
            }
            parray_[i] ^= word;
        }
    }

    uint32_t l = 0;
    uint32_t r = 0;
    // Each result replaces two words and is also the next input, so later steps already use the
    // changed tables. The subkeys must be finished before the S-boxes. This runs for an empty key
    // as well.
    for (int i = 0; i < kPWords; i += 2) {
        EncryptWords(l, r);
        parray_[i] = l;
        parray_[i + 1] = r;
    }
    for (int i = 0; i < kSBoxWords; i += 2) {
        EncryptWords(l, r);
        sboxes_[i] = l;
        sboxes_[i + 1] = r;
    }
}

void TBlowfish::EncryptBlock(uint8_t* block) const {
    uint32_t l = ReadWord(block);
    uint32_t r = ReadWord(block + 4);
    EncryptWords(l, r);
    WriteWord(block, l);
    WriteWord(block + 4, r);
}

void TBlowfish::DecryptBlock(uint8_t* block) const {
    uint32_t l = ReadWord(block);
    uint32_t r = ReadWord(block + 4);
    DecryptWords(l, r);
    WriteWord(block, l);
    WriteWord(block + 4, r);
}

std::vector<uint8_t> TBlowfish::EncryptBuffer(const uint8_t* data, int length) const {
    if (length < 0 || (data == nullptr && length > 0)) {
        length = 0;
    }
    // A length that is already whole blocks still gets a block of padding, so the last byte
    // always tells how much to strip.
    const int pad = kBlockSize - length % kBlockSize;
    // Filling with the pad count first leaves the padding in place behind the copied data: 5 bytes
    // get three 3s, 8 bytes get eight 8s.
    std::vector<uint8_t> out(size_t(length) + pad, uint8_t(pad));
    if (length > 0) {
        std::memcpy(out.data(), data, size_t(length));
    }
    for (size_t i = 0; i < out.size(); i += kBlockSize) {
        EncryptBlock(out.data() + i);
    }
    return out;
}

std::vector<uint8_t> TBlowfish::DecryptBuffer(const uint8_t* data, int length) const {
    if (data == nullptr || length <= 0) {
        return {};
    }
    // Rounds up to whole blocks, with zeros behind the data: 13 bytes become 16.
    const size_t rounded = (size_t(length) + kBlockSize - 1) / kBlockSize * kBlockSize;
    std::vector<uint8_t> out(rounded, 0);
    std::memcpy(out.data(), data, size_t(length));
    for (size_t i = 0; i < rounded; i += kBlockSize) {
        DecryptBlock(out.data() + i);
    }
    // Read as a signed byte: anything from 128 up is negative and rejects the whole result.
    const int pad = int(int8_t(out[size_t(length) - 1]));
    // With 16 bytes, a last byte of 3 keeps 13, while 20 would give -4 and so an empty result.
    const int kept = length - pad;
    if (pad < 0 || kept < 0) {
        return {};
    }
    out.resize(size_t(kept));
    return out;
}

}  // namespace KS50

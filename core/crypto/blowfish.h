#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace KS50 {

// The Blowfish block cipher with the framework's padding. Blocks are enciphered one by one
// (no chaining): stored preference values and high-score files depend on exactly this framing.
class TBlowfish {
public:
    static constexpr int kBlockSize = 8;

    TBlowfish();
    ~TBlowfish();
    TBlowfish(const TBlowfish&) = delete;
    TBlowfish& operator=(const TBlowfish&) = delete;

    // Key bytes beyond the 72nd never reach the schedule; an empty key leaves the tables as
    // they start.
    void SetKey(const uint8_t* bytes, int length);

    // One 8-byte block in place, its two words read most significant byte first.
    void EncryptBlock(uint8_t* block) const;
    void DecryptBlock(uint8_t* block) const;

    // Appends 1 to 8 bytes, each holding the pad count, and enciphers the whole.
    std::vector<uint8_t> EncryptBuffer(const uint8_t* data, int length) const;
    // Deciphers and strips as many bytes as the last one says; a pad count that does not fit
    // gives an empty result.
    std::vector<uint8_t> DecryptBuffer(const uint8_t* data, int length) const;

    int LastLength() const { return lastLength_; }
    void SetLastLength(int length) { lastLength_ = length; }

private:
    uint32_t Feistel(uint32_t x) const;
    void EncryptWords(uint32_t& left, uint32_t& right) const;
    void DecryptWords(uint32_t& left, uint32_t& right) const;

    std::unique_ptr<uint32_t[]> sboxes_;  // four boxes of 256 words, one after the other
    std::unique_ptr<uint32_t[]> parray_;  // 18 words
    int lastLength_ = 0;
};

}  // namespace KS50

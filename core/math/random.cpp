/*
 * Fills a 624-word state from a seed or a key and hands it out one tempered word at a time. Both
 * seeding paths leave index_ at the end of the state, so the next draw first regenerates the whole
 * block. RandomDouble and RandomInt use up two draws and RandomFloat one, so changing which of
 * them is called shifts everything drawn afterwards.
 */
#include "core/math/random.h"

#include <cmath>

namespace KS50 {

namespace {

constexpr int kN = TRandom::kStateSize;
constexpr int kM = 397;
constexpr uint32_t kMatrixA = 0x9908b0dfu;
constexpr uint32_t kUpperMask = 0x80000000u;
constexpr uint32_t kLowerMask = 0x7fffffffu;

constexpr uint32_t kDefaultKey[] = {0xD4C4CF4Bu, 0x3E2019A7u, 0xE6489797u, 0x5746FCB5u};

// Just below 2^-32: the largest 32-bit draw times this stays below 1 in double precision.
constexpr double kUnitScale = 2.3283063671497593e-10;

// Joins the top bit of one word to the low 31 bits of the next, then shifts; the constant is mixed
// in only when the joined word is odd.
inline uint32_t Twist(uint32_t upper, uint32_t lower, uint32_t far) {
    uint32_t y = (upper & kUpperMask) | (lower & kLowerMask);
    return far ^ (y >> 1) ^ ((y & 1u) ? kMatrixA : 0u);
}

}  // namespace

TRandom::TRandom() {
    SeedArray(kDefaultKey, sizeof(kDefaultKey) / sizeof(kDefaultKey[0]));
}

void TRandom::Seed(uint32_t seed) {
    state_[0] = seed;
    for (int i = 1; i < kN; ++i) {
        uint32_t prev = state_[i - 1];
        state_[i] = 1812433253u * (prev ^ (prev >> 30)) + static_cast<uint32_t>(i);
    }
    index_ = kN;
}

void TRandom::SeedArray(const uint32_t* words, size_t count) {
    // The reference reads key[0] even for an empty key; an empty key stands for {0} here so
    // that no caller can make it read past the array.
    static const uint32_t kZeroKey[] = {0u};
    if (words == nullptr || count == 0) {
        words = kZeroKey;
        count = 1;
    }
    Seed(19650218u);
    int i = 1;
    size_t j = 0;
    // Runs for the longer of key and state, so every key word is used and every state word from 1
    // up is mixed. A key of 4 words is cycled 156 times over 624 rounds.
    for (size_t k = count > static_cast<size_t>(kN) ? count : kN; k > 0; --k) {
        uint32_t prev = state_[i - 1];
        state_[i] =
            (state_[i] ^ ((prev ^ (prev >> 30)) * 1664525u)) + words[j] + static_cast<uint32_t>(j);
        ++i;
        ++j;
        if (i >= kN) {
            // Index 0 takes the last word because the next round, at index 1, mixes in its
            // predecessor.
            state_[0] = state_[kN - 1];
            i = 1;
        }
        if (j >= count) {
            j = 0;
        }
    }
    for (int k = kN - 1; k > 0; --k) {
        uint32_t prev = state_[i - 1];
        state_[i] = (state_[i] ^ ((prev ^ (prev >> 30)) * 1566083941u)) - static_cast<uint32_t>(i);
        ++i;
        if (i >= kN) {
            state_[0] = state_[kN - 1];
            i = 1;
        }
    }
    // Guarantees a non-zero state whatever the key.
    state_[0] = 0x80000000u;
}

uint32_t TRandom::Next() {
    if (index_ >= kN) {
        int k = 0;
        // The block is regenerated in place and in ascending order. The loop splits at 227, where
        // k + 397 would reach 624; from there the far word is one already renewed, starting with
        // state_[0].
        for (; k < kN - kM; ++k) {
            state_[k] = Twist(state_[k], state_[k + 1], state_[k + kM]);
        }
        for (; k < kN - 1; ++k) {
            state_[k] = Twist(state_[k], state_[k + 1], state_[k + (kM - kN)]);
        }
        // The last word's successor wraps round to state_[0], which already holds its new value.
        state_[kN - 1] = Twist(state_[kN - 1], state_[0], state_[kM - 1]);
        index_ = 0;
    }
    uint32_t y = state_[index_++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9d2c5680u;
    y ^= (y << 15) & 0xefc60000u;
    y ^= y >> 18;
    return y;
}

// Joins 27 and 26 bits into a 53-bit integer and divides by 2^53, so the largest result is 1 -
// 2^-53. The high draw must come first to keep the sequence.
double TRandom::RandomDouble() {
    uint32_t a = Next() >> 5;
    uint32_t b = Next() >> 6;
    return (a * 67108864.0 + b) * (1.0 / 9007199254740992.0);
}

int TRandom::RandomInt(int low, int high) {
    // In double and 64 bits: high - low + 1 overflows int for wide ranges.
    double span = static_cast<double>(high) - static_cast<double>(low) + 1.0;
    // For 1 to 6 the span is 6: a draw of 0.99 gives 5.94, cut to 5, and the result is 6.
    return static_cast<int>(static_cast<int64_t>(low) +
                            static_cast<int64_t>(RandomDouble() * span));
}

float TRandom::UnitFloat(uint32_t draw) {
    float f = static_cast<float>(draw * kUnitScale);
    if (f >= 1.0f) {
        f = std::nextafter(1.0f, 0.0f);
    }
    return f;
}

}  // namespace KS50

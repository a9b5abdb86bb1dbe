// The C runtime's simple generator, values 0..32767, for the places that were tuned to it.
// glibc's rand has a different range (0..2^31-1) and sequence, so it is never used.
#pragma once

#include <cstdint>

namespace KS50 {

// A 15-bit linear congruential generator: state = state x 214013 + 2531011, the value is bits
// 16 to 30 of the new state.
class TRuntimeRandom {
public:
    static constexpr int kMax = 32767;

    TRuntimeRandom() = default;
    explicit TRuntimeRandom(uint32_t seed) : state_(seed) {}

    void Seed(uint32_t seed) { state_ = seed; }
    // 0..32767.
    int Next() {
        state_ = state_ * 214013u + 2531011u;
        return static_cast<int>((state_ >> 16) & 0x7fffu);
    }

private:
    // The runtime's generator starts as if seeded with 1.
    uint32_t state_ = 1;
};

// The calling thread's runtime generator, like the C runtime's own: each thread has its own
// state, starting from seed 1, so threads never race on it.
void RuntimeSeed(uint32_t seed);
int RuntimeRand();

}  // namespace KS50

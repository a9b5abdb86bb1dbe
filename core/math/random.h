// The framework's pseudo-random generator: the Mersenne Twister MT19937, word for word the
// published reference algorithm, so a seed always yields the reference sequence. Saved
// games, replays and tests depend on those exact sequences; do not "improve" the core.
#pragma once

#include <cstddef>
#include <cstdint>

namespace KS50 {

class TRandom {
public:
    static constexpr int kStateSize = 624;

    // Seeds with a fixed key, so an owner that never re-seeds still gets a full-quality
    // (if predictable) sequence.
    TRandom();

    // The reference init_genrand.
    void Seed(uint32_t seed);
    // The reference init_by_array. An empty key is read as the single word 0.
    void SeedArray(const uint32_t* words, size_t count);

    // The reference genrand_int32.
    uint32_t Next();

    // [0, 1) with 53-bit resolution, the reference res53 form.
    double RandomDouble();
    // From `low` to `high` inclusive.
    int RandomInt(int low, int high);
    // [0, 1) as a 32-bit float: one draw scaled just below 2^-32.
    float RandomFloat() { return UnitFloat(Next()); }

    // A draw scaled by just under 2^-32 into [0, 1). The product is formed in double; rounded
    // to the nearest float, the top few hundred draws would become exactly 1.0f, so those
    // give the largest float below 1 instead.
    static float UnitFloat(uint32_t draw);

private:
    uint32_t state_[kStateSize];
    int index_ = kStateSize + 1;
};

}  // namespace KS50

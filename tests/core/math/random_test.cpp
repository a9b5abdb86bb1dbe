/*
 * Holds two generators to known sequences, so that a given seed keeps giving the same numbers.
 * TRandom is the 32-bit Mersenne Twister, checked against fixed values and std::mt19937, with its
 * conversions to double, int and float checked for their ranges. TRuntimeRandom yields 15-bit
 * numbers, and RuntimeSeed and RuntimeRand work on a separate one for each thread.
 */
#include "core/math/random.h"
#include "core/math/runtime_random.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <thread>

#include <gtest/gtest.h>

namespace KS50 {
namespace {

TEST(RandomTest, SeedGivesTheReferenceSequence) {
    TRandom r;
    r.Seed(5489);
    const uint32_t expected[] = {3499211612u, 581869302u, 3890346734u, 3586334585u, 545404204u};
    for (uint32_t e : expected) {
        EXPECT_EQ(r.Next(), e);
    }
}

TEST(RandomTest, SeedMatchesTheStandardLibraryOverManyRegenerations) {
    // std::mt19937 is specified to be the same algorithm with init_genrand seeding.
    for (uint32_t seed : {0u, 1u, 5489u, 0xffffffffu}) {
        TRandom r;
        r.Seed(seed);
        std::mt19937 ref(seed);
        // The twister refills its state of 624 words at a time, so 3000 draws pass through several
        // refills. The seeds include both ends of the 32-bit range.
        for (int i = 0; i < 3000; ++i) {
            ASSERT_EQ(r.Next(), ref()) << "seed " << seed << " draw " << i;
        }
    }
}

TEST(RandomTest, SeedArrayGivesTheReferenceSequence) {
    TRandom r;
    const uint32_t key[] = {0x123, 0x234, 0x345, 0x456};
    r.SeedArray(key, 4);
    const uint32_t expected[] = {1067595299u, 955945823u, 477289528u, 4107218783u, 4228976476u};
    for (uint32_t e : expected) {
        EXPECT_EQ(r.Next(), e);
    }
}

// A null key of length 0 must act as a key of one zero word, so the pointer is not read.
TEST(RandomTest, SeedArrayWithAnEmptyKeyIsSafeAndDeterministic) {
    TRandom a, b;
    const uint32_t zero[] = {0u};
    a.SeedArray(nullptr, 0);
    b.SeedArray(zero, 1);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(a.Next(), b.Next());
    }
}

// Two default generators give the same draws, so no clock or address goes into their start. Tests
// below that draw from a default TRandom are therefore repeatable.
TEST(RandomTest, DefaultConstructedGeneratorsAgreeAndDifferFromPlainSeeds) {
    TRandom a, b, c;
    c.Seed(5489);
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        uint32_t x = a.Next();
        EXPECT_EQ(x, b.Next());
        differs |= x != c.Next();
    }
    EXPECT_TRUE(differs);
}

TEST(RandomTest, RandomDoubleUsesTwoDrawsInTheRes53Form) {
    TRandom a, b;
    // The first draw gives the upper 27 bits and the second the lower 26. 67108864 is 2^26 and
    // 9007199254740992 is 2^53, so the largest result is (2^53 - 1) / 2^53, still below 1.
    uint32_t hi = b.Next() >> 5, lo = b.Next() >> 6;
    EXPECT_EQ(a.RandomDouble(), (hi * 67108864.0 + lo) / 9007199254740992.0);
    for (int i = 0; i < 10000; ++i) {
        double d = a.RandomDouble();
        ASSERT_GE(d, 0.0);
        ASSERT_LT(d, 1.0);
    }
}

TEST(RandomTest, RandomIntStaysInItsInclusiveRange) {
    TRandom r;
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(r.RandomInt(3, 3), 3);
    }
    std::set<int> seen;
    for (int i = 0; i < 1000; ++i) {
        int v = r.RandomInt(1, 6);
        ASSERT_GE(v, 1);
        ASSERT_LE(v, 6);
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 6u);
    for (int i = 0; i < 1000; ++i) {
        // This range holds 2^32 values, a count that does not fit into 32 bits.
        int v = r.RandomInt(INT32_MIN, INT32_MAX);
        (void)v;  // Must not overflow (the sanitizer build traps signed overflow).
    }
}

TEST(RandomTest, UnitFloatNeverReachesOne) {
    // Rounded to nearest, these draws scaled by 2^-32 would become exactly 1.0f.
    for (uint32_t draw : {0xffffffffu, 0xffffff80u, 0xffffff7fu, 0xfffffff0u}) {
        float f = TRandom::UnitFloat(draw);
        EXPECT_LT(f, 1.0f) << draw;
        EXPECT_GT(f, 0.9999f) << draw;
    }
    EXPECT_EQ(TRandom::UnitFloat(0), 0.0f);
    EXPECT_FLOAT_EQ(TRandom::UnitFloat(0x80000000u), 0.5f);
    TRandom r;
    for (int i = 0; i < 10000; ++i) {
        float f = r.RandomFloat();
        ASSERT_GE(f, 0.0f);
        ASSERT_LT(f, 1.0f);
    }
}

TEST(RuntimeRandomTest, MatchesTheRuntimeSequenceFromSeedOne) {
    TRuntimeRandom r;
    const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
    for (int e : expected) {
        EXPECT_EQ(r.Next(), e);
    }
    r.Seed(1);
    EXPECT_EQ(r.Next(), 41);
}

TEST(RuntimeRandomTest, StaysWithinFifteenBits) {
    TRuntimeRandom r(0xdeadbeef);
    int highest = 0;
    for (int i = 0; i < 100000; ++i) {
        int v = r.Next();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, TRuntimeRandom::kMax);
        highest = std::max(highest, v);
    }
    // The bounds above would also pass for a generator stuck at low numbers; this shows that the
    // upper part of the range is reached.
    EXPECT_GT(highest, 32000);
}

TEST(RuntimeRandomTest, EachThreadHasItsOwnGenerator) {
    RuntimeSeed(12345);
    int first = RuntimeRand();
    // -1 lies outside the range of a draw, so it cannot be mistaken for one.
    int other = -1;
    std::thread t([&] { other = RuntimeRand(); });
    // The join must come before other is read, as the thread writes it without a lock.
    t.join();
    EXPECT_EQ(other, 41);  // A fresh thread starts from seed 1.
    RuntimeSeed(12345);
    EXPECT_EQ(RuntimeRand(), first);
}

}  // namespace
}  // namespace KS50

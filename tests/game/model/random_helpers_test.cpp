// The game's numeric helpers over its own seeded generator.
#include "game/model/random_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "core/math/random.h"

namespace {

// Seeding both generators alike makes the order predictable, so the result can be compared pick by
// pick.
TEST(RandomHelpers, ShuffleIsAFisherYatesFromTheBackOverTheSeededGenerator) {
    constexpr int kCount = 10;
    std::vector<int> list(kCount);
    std::iota(list.begin(), list.end(), 0);
    game_random().Seed(1234);
    shuffle_indices(list);

    // The same picks worked out by hand from the same sequence.
    KS50::TRandom replay;
    replay.Seed(1234);
    std::vector<int> expected(kCount);
    std::iota(expected.begin(), expected.end(), 0);
    // For ten items n runs from 10 down to 2, giving nine draws. At n = 10, slot 9 swaps with a j
    // of 0 to 9, possibly itself.
    for (int n = kCount; n > 1; --n) {
        const int j = static_cast<int>(replay.Next() % static_cast<uint32_t>(n));
        std::swap(expected[n - 1], expected[j]);
    }
    EXPECT_EQ(list, expected);
    std::vector<int> sorted = list;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_NE(list, sorted);

    // Nothing to shuffle: no draw is made.
    std::vector<int> one = {7};
    std::vector<int> none;
    game_random().Seed(99);
    shuffle_indices(one);
    shuffle_indices(none);
    // The game's generator must still stand at the first number of seed 99; a draw for either
    // short list would have moved it on.
    replay.Seed(99);
    EXPECT_EQ(random_next(), replay.Next());
    EXPECT_EQ(one, std::vector<int>{7});
}

TEST(RandomHelpers, BetweenRunsFromTheSecondBoundTowardsTheFirst) {
    game_random().Seed(5);
    for (int i = 0; i < 1000; ++i) {
        // The first bound is excluded and the second can occur: (3, 1) gives 1 <= up < 3.
        const float up = random_between(3, 1);
        EXPECT_GE(up, 1.0f);
        EXPECT_LT(up, 3.0f);
        const float down = random_between(-2, 2);
        EXPECT_LE(down, 2.0f);
        EXPECT_GT(down, -2.0f);
    }
    EXPECT_EQ(random_between(4, 4), 4.0f);
}

TEST(RandomHelpers, CeilFloat) {
    // Negative values round towards zero, so -1.2 gives -1, and whole numbers stay as they are.
    const float cases[][2] = {{1.2f, 2}, {-1.2f, -1}, {3, 3}, {0, 0}, {-0.5f, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(ceil_float(c[0]), c[1]) << c[0];
    }
}

}  // namespace

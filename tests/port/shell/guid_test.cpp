/*
 * Draws 1000 GUIDs and checks the fixed bits of each one and that no two are equal.
 */
#include "port/shell/guid.h"

#include <array>
#include <set>

#include <gtest/gtest.h>

namespace port {
namespace shell {
namespace {

TEST(GuidTest, NewGuidsAreVersionFourAndDistinct) {
    std::set<std::array<uint8_t, 16>> seen;
    for (int i = 0; i < 1000; ++i) {
        std::array<uint8_t, 16> g;
        ASSERT_TRUE(NewGuid(g.data()));
        // The third field is stored low byte first, so the version is the high half of byte 7:
        // 0x4A >> 4 gives 4.
        EXPECT_EQ(g[7] >> 4, 4);
        EXPECT_EQ(g[8] >> 6, 2);
        seen.insert(g);
    }
    EXPECT_EQ(seen.size(), 1000u);
}

}  // namespace
}  // namespace shell
}  // namespace port

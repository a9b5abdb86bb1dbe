#include "core/files/guid.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace KS50;

TEST(Guid, StringsAreThirtyTwoLowerHexDigitsAndNeverRepeat) {
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string guid = MakeGuidString().CStr();
        ASSERT_EQ(guid.size(), 32u) << guid;
        EXPECT_EQ(guid.find_first_not_of("0123456789abcdef"), std::string::npos) << guid;
        EXPECT_TRUE(seen.insert(guid).second) << guid;
    }
}

TEST(Guid, WordsFollowTheMemoryLayoutOfARandomGuid) {
    std::uint32_t words[4] = {};
    ASSERT_TRUE(MakeGuid(words));
    // Version 4 sits in the top nibble of the third field (the top half of word 1); the
    // variant in the top bits of byte 8 (the lowest byte of word 2).
    EXPECT_EQ(words[1] >> 28, 4u);
    EXPECT_EQ((words[2] & 0xC0u), 0x80u);
}

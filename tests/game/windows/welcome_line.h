// The main menu's welcome line in a captured frame (windows/menu/menu.lua): where its letters
// lie at full strength. Two frames greet the same player when their letters lie alike; the
// menu's film behind the line shows only through the letters' edges.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "tests/game/support/play_harness.h"

namespace play_test {

inline std::set<std::pair<int, int>> WelcomeLetters(const picture& shot) {
    constexpr int kLineLeft = 262;
    constexpr int kLineTop = 250;
    constexpr int kLineWidth = 500;
    constexpr int kLineHeight = 40;
    constexpr rgb kLetters{255, 242, 204};
    std::set<std::pair<int, int>> at;
    for (int y = kLineTop; y < kLineTop + kLineHeight; ++y) {
        for (int x = kLineLeft; x < kLineLeft + kLineWidth; ++x) {
            if (near(shot.at(x, y), kLetters, 6)) {
                at.insert({x, y});
            }
        }
    }
    return at;
}

// The frame `after` greets as the frame `before` does, which shows a welcome line (gtest
// expectations).
inline void ExpectSameWelcome(const fs::path& before, const fs::path& after) {
    const picture first(before);
    const picture second(after);
    ASSERT_TRUE(first.read() && second.read()) << before << " " << after;
    const std::set<std::pair<int, int>> greeted = WelcomeLetters(first);
    ASSERT_GT(greeted.size(), 100u) << "no welcome line in " << before;
    EXPECT_EQ(WelcomeLetters(second), greeted) << "the welcome line changed in " << after;
}

// The frame `after` greets another player than the frame `before`: both show a welcome line, and
// its letters lie otherwise (gtest expectations).
inline void ExpectOtherWelcome(const fs::path& before, const fs::path& after) {
    const picture first(before);
    const picture second(after);
    ASSERT_TRUE(first.read() && second.read()) << before << " " << after;
    const std::set<std::pair<int, int>> greeted = WelcomeLetters(first);
    const std::set<std::pair<int, int>> then = WelcomeLetters(second);
    ASSERT_GT(greeted.size(), 100u) << "no welcome line in " << before;
    ASSERT_GT(then.size(), 100u) << "no welcome line in " << after;
    EXPECT_NE(then, greeted) << "the same player is greeted in " << after;
}

}  // namespace play_test

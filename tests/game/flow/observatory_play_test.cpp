// The puzzle demo played headless by the real program (tests/game/support/play_harness.h) with
// the input script tools/play_observatory.txt: the observatory's coded message shows its keys
// once a cell is chosen, the storm glass flashes a lightning bolt, and in the dome the
// telescope's mask darkens all but the peephole, which follows the pointer.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>

#include "tests/game/support/play_harness.h"
#include "tests/port/support/temp_folder.h"

namespace {

using namespace play_test;

// The demo's colours (tools/make_demo_pictures.cpp).
constexpr rgb kSky{20, 24, 52};
constexpr rgb kKey{90, 90, 120};
constexpr rgb kMask{4, 4, 12};

// Whether any pixel of the rectangle is far from the sky's colour.
bool AnythingBut(const picture& shot, rgb sky, int x1, int y1, int x2, int y2) {
    for (int y = y1; y < y2; y += 2) {
        for (int x = x1; x < x2; x += 2) {
            if (!near(shot.at(x, y), sky, 40)) {
                return true;
            }
        }
    }
    return false;
}

TEST(ObservatoryPlay, TheCodedMessageTheLightningAndTheTelescopePlay) {
    port_test::TempFolder scratch;
    play_options options;
    options.script = "tools/play_observatory.txt";
    options.first_scene = "observatory";
    const play_run run = Play(scratch.Path(), options);
    ExpectCleanExit(run);
    if (HasFatalFailure()) {
        return;
    }
    auto frame = [&run](const std::string& name) { return picture(run.folder / (name + ".png")); };

    const picture observatory = frame("observatory");
    ASSERT_TRUE(observatory.read());
    EXPECT_TRUE(near(observatory.at(100, 400), kSky, 4)) << text(observatory.at(100, 400));
    // No symbol chosen yet: no keys.
    EXPECT_TRUE(near(observatory.at(220, 196), kSky, 4)) << text(observatory.at(220, 196));

    const picture selected = frame("selected");
    ASSERT_TRUE(selected.read());
    EXPECT_TRUE(near(selected.at(220, 196), kKey, 6)) << text(selected.at(220, 196));

    const picture bolt = frame("bolt");
    ASSERT_TRUE(bolt.read());
    EXPECT_TRUE(AnythingBut(bolt, kSky, 120, 380, 340, 660))
        << "three frames after the storm glass's click no lightning shows";

    // The mask over the dome, and the peephole's hole round the pointer showing the sky.
    const picture dome = frame("dome");
    ASSERT_TRUE(dome.read());
    EXPECT_TRUE(near(dome.at(100, 100), kMask, 8)) << text(dome.at(100, 100));
    EXPECT_TRUE(near(dome.at(700, 600), kMask, 8)) << text(dome.at(700, 600));
    // The sky's filling stars fall at random, one perhaps on a probe: the hole shows the sky at
    // one of three points round the pointer (400, 250) at least, and the mask at none.
    bool sky = false;
    for (const auto& [x, y] : {std::pair{430, 250}, std::pair{370, 250}, std::pair{400, 220}}) {
        sky = sky || near(dome.at(x, y), kSky, 12);
        EXPECT_FALSE(near(dome.at(x, y), kMask, 8)) << x << ", " << y;
    }
    EXPECT_TRUE(sky) << text(dome.at(430, 250));
    // The way back and the lyre button stand above the inventory bar, over the mask.
    constexpr rgb kDomeDoor{90, 70, 110};
    EXPECT_TRUE(near(dome.at(780, 600), kDomeDoor, 12)) << text(dome.at(780, 600));
    EXPECT_FALSE(near(dome.at(120, 600), kMask, 8)) << text(dome.at(120, 600));

    const std::string log = ReadAll(run.log);
    EXPECT_TRUE(HasLine(log, "board: Going to scene observatory_dome (executing on_enter)")) << log;
}

}  // namespace

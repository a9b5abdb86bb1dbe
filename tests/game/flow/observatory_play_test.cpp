// The puzzle demo played headless by the real program (tests/game/support/play_harness.h) with
// the input script tools/play_observatory.txt: the observatory's coded message shows its keys
// once a cell is chosen, the storm glass flashes a lightning bolt, and in the dome the
// telescope's mask darkens all but the peephole, which follows the pointer.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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

    bool bolt = false;
    for (const char* name : {"bolt_136", "bolt_137", "bolt_138"}) {
        const picture shot = frame(name);
        bolt = bolt || (shot.read() && AnythingBut(shot, kSky, 120, 380, 340, 660));
    }
    EXPECT_TRUE(bolt) << "no frame after the storm glass's click shows the lightning";

    // The mask over the dome, and the peephole's hole round the pointer showing the sky: in
    // one of three frames, as the dome's curtain may still be up on a busy machine.
    bool telescope = false;
    std::string seen;
    for (const char* name : {"dome", "dome_246", "dome_256"}) {
        const picture dome = frame(name);
        telescope =
            telescope || (dome.read() && near(dome.at(100, 100), kMask, 8) &&
                          near(dome.at(700, 600), kMask, 8) && near(dome.at(430, 250), kSky, 12));
        seen += std::string(" ") + name + " " + text(dome.at(100, 100)) + text(dome.at(700, 600)) +
                text(dome.at(430, 250));
    }
    EXPECT_TRUE(telescope) << seen;
    // The way back and the lyre button stand above the inventory bar, over the mask.
    constexpr rgb kDomeDoor{90, 70, 110};
    const picture dome = frame("dome_256");
    EXPECT_TRUE(near(dome.at(780, 600), kDomeDoor, 12)) << text(dome.at(780, 600));
    EXPECT_FALSE(near(dome.at(120, 600), kMask, 8)) << text(dome.at(120, 600));

    const std::string log = ReadAll(run.folder / "debug_output.txt");
    EXPECT_TRUE(HasLine(log, "board: Going to scene observatory_dome (executing on_enter)")) << log;
}

}  // namespace

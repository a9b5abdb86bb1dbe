// The demo game played headless by the real program (tests/game/support/play_harness.h) with
// the input script tools/demo_play.txt. The pictures show the loading bar, the hall, a curtain
// half down, the garden and the cellar at their probe points; the game's log shows the
// scene changes and the flow states; a quit event ends the program with code 0 and no
// sanitizer report.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/game/support/play_harness.h"
#include "tests/port/support/temp_folder.h"

namespace {

using namespace play_test;

// The demo's colours (tools/make_demo_pictures.cpp).
constexpr rgb kHall{196, 148, 92};
constexpr rgb kGarden{84, 156, 76};
constexpr rgb kCellar{72, 84, 140};
constexpr rgb kBar{230, 150, 40};

TEST(DemoPlay, TheDemoPlaysThroughItsScenesAndQuitsCleanly) {
    const fs::path program = KS50_TEST_BINARY_DIR "/quennary";
    ASSERT_TRUE(fs::exists(program)) << program;
    ASSERT_TRUE(fs::exists(KS50_TEST_BINARY_DIR "/assets/settings.xml"))
        << "the demo assets lie beside the program";
    port_test::TempFolder scratch;
    const play_run run = Play(scratch.Path(), play_options{});
    ExpectCleanExit(run);
    if (HasFatalFailure()) {
        return;
    }
    const fs::path& folder = run.folder;

    auto frame = [&folder](const std::string& name) { return picture(folder / (name + ".png")); };

    // The loading bar, half full after the house's first scene, over the darkened screen.
    bool bar = false;
    for (int n = 43; n <= 50 && !bar; ++n) {
        const picture shot = frame("load_" + std::to_string(n));
        bar =
            shot.read() && near(shot.at(400, 500), kBar, 40) && !near(shot.at(640, 500), kBar, 60);
    }
    EXPECT_TRUE(bar) << "no frame after Play shows the loading bar";

    const picture hall = frame("hall");
    ASSERT_TRUE(hall.read());
    EXPECT_TRUE(near(hall.at(100, 100), kHall, 4)) << text(hall.at(100, 100));

    // The door's click brings the curtain down over the hall and up over the garden.
    bool mid_fade = false;
    for (int n = 84; n <= 101 && !mid_fade; ++n) {
        const rgb c = frame("fade_" + std::to_string(n)).at(100, 100);
        mid_fade = c.r >= 0 && c.r < kHall.r - 8 && c.g < kHall.g - 8 && c.b < kHall.b - 8 &&
                   c.r + c.g + c.b > 24;
    }
    EXPECT_TRUE(mid_fade) << "no frame between the hall and the garden is half dark";
    const picture garden = frame("garden");
    ASSERT_TRUE(garden.read());
    EXPECT_TRUE(near(garden.at(100, 100), kGarden, 4)) << text(garden.at(100, 100));

    // The hatch's click: the curtain covers the jump, then the cellar shows.
    const picture cellar = frame("cellar");
    ASSERT_TRUE(cellar.read());
    EXPECT_TRUE(near(cellar.at(100, 100), kCellar, 4)) << text(cellar.at(100, 100));

    const std::string log = ReadAll(run.log);
    for (const char* line :
         {"board: Going to scene hall (executing on_enter)",
          "board: Going to scene garden (executing on_enter)", "states: Entering end",
          "states: Entering start", "states: Entering game", "board: Deleting scene hall.",
          "mod_scenes: Loading cellar", "board: Going to scene cellar (executing on_enter)"}) {
        EXPECT_TRUE(HasLine(log, line)) << line << "\n" << log;
    }
}

}  // namespace

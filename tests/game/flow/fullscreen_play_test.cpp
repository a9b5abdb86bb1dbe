// Full-screen switches in the real program on a real X server (Xvfb, no window manager), as a
// player makes them (tests/game/flow/play_fullscreen.txt): the main menu's Options twice,
// Alt+Enter and the players' window choosing a player whose full screen option differs, then
// the pause screen's Options three times and Alt+Enter. Every switch resets
// the graphics device, which drops the device textures and makes the ones made empty again,
// cleared: the glyph page the labels are drawn from, the movie frame behind the menu. After
// each switch the labels have the pixels they had before the first, and the menu's movie still
// shows. Several switches in one run: what a switch drops must come back every time, also when
// nothing new is drawn in between.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "game/flow/profiles.h"
#include "tests/game/support/play_harness.h"
#include "tests/port/support/temp_folder.h"
#include "tests/port/window/virtual_x.h"

namespace {

using namespace play_test;

struct area {
    const char* what;
    int left, top, right, bottom;
};

// assets/windows/menu/menu.lua and assets/windows/pause/pause.lua.
const area kMenuLabels[] = {
    {"the welcome", 262, 250, 762, 290},   {"Play", 392, 320, 632, 364},
    {"Help", 392, 374, 632, 418},          {"High scores", 392, 428, 632, 472},
    {"Players", 392, 482, 632, 526},       {"Options", 392, 536, 632, 580},
    {"the cut-scene", 392, 590, 632, 634}, {"Quit", 392, 644, 632, 688},
};
const area kPauseLabels[] = {
    {"Paused", 312, 230, 712, 270},        {"Resume", 437, 290, 587, 330},
    {"Options", 437, 350, 587, 390},       {"Main menu", 437, 410, 587, 450},
    {"Save and quit", 437, 470, 587, 510},
};

// The labels are light on dark buttons and panels: their pixels are the bright ones.
bool Bright(const rgb& c) {
    return c.r >= 170 && c.g >= 170 && c.b >= 150;
}

int BrightPixels(const picture& shot, const area& a) {
    int count = 0;
    for (int y = a.top; y < a.bottom; ++y) {
        for (int x = a.left; x < a.right; ++x) {
            count += Bright(shot.at(x, y)) ? 1 : 0;
        }
    }
    return count;
}

// The menu's labels lie over its movie, which moves on between the pictures: their bright
// pixels are counted, and must stay within a tenth of what they were.
void ExpectMenuLabels(const picture& before, const picture& after, const std::string& name) {
    for (const area& a : kMenuLabels) {
        const int was = BrightPixels(before, a);
        const int is = BrightPixels(after, a);
        EXPECT_GT(was, 40) << a.what << " in the first menu picture";
        EXPECT_NEAR(is, was, was / 10) << a.what << " in " << name;
    }
}

// The pause screen stands still over a paused game: its labels light the pixels they lit. A
// button's face may be lit up by the keyboard's focus (after Alt+Enter), which tips a few of
// its label's edge pixels over the line; a label gone differs in all of them.
void ExpectPauseLabels(const picture& before, const picture& after, const std::string& name) {
    for (const area& a : kPauseLabels) {
        const int lit = BrightPixels(before, a);
        EXPECT_GT(lit, 40) << a.what << " in the first pause picture";
        int differing = 0;
        std::string first;
        for (int y = a.top; y < a.bottom; ++y) {
            for (int x = a.left; x < a.right; ++x) {
                if (Bright(after.at(x, y)) != Bright(before.at(x, y)) && differing++ == 0) {
                    first = std::to_string(x) + ", " + std::to_string(y) + ": " +
                            text(after.at(x, y)) + ", was " + text(before.at(x, y));
                }
            }
        }
        EXPECT_LE(differing, lit / 8) << a.what << " in " << name << ", first at " << first;
    }
}

// The movie behind the menu, left of the buttons: blue, never black.
void ExpectMenuMovie(const picture& shot, const std::string& name) {
    long sum = 0;
    int samples = 0;
    for (int y = 300; y < 500; y += 10) {
        for (int x = 20; x < 300; x += 10) {
            const rgb c = shot.at(x, y);
            sum += c.r + c.g + c.b;
            ++samples;
        }
    }
    EXPECT_GT(sum / samples, 90) << "the menu's movie in " << name;
}

TEST(FullScreenPlay, TextAndTheMenuMovieComeBackAfterEverySwitch) {
    port_test::virtual_x server;
    // Xvfb is installed with the test dependencies (scripts/deps): a server that does not start
    // is a failure, never a check left out.
    ASSERT_FALSE(server.display.empty()) << "no X server: Xvfb did not start";
    port_test::TempFolder scratch;
    play_options options;
    options.script = "tests/game/flow/play_fullscreen.txt";
    options.display = server.display;
    options.limit = std::chrono::seconds(240);
    options.raster_threads = 2;
    const play_run run = Play(scratch.Path(), options);
    ExpectCleanExit(run);
    if (HasFailure()) {
        ADD_FAILURE() << run.output << ReadAll(run.folder / "logfile.txt");
        return;
    }
    const picture menu(run.folder / "menu_0.png");
    const picture paused(run.folder / "pause_0.png");
    ASSERT_TRUE(menu.read());
    ASSERT_TRUE(paused.read());
    ExpectMenuMovie(menu, "menu_0");
    for (const char* name : {"menu_1", "menu_2", "menu_alt", "menu_player"}) {
        const picture shot(run.folder / (std::string(name) + ".png"));
        ASSERT_TRUE(shot.read()) << name;
        ExpectMenuLabels(menu, shot, name);
        ExpectMenuMovie(shot, name);
    }
    for (const char* name : {"pause_1", "pause_2", "pause_3", "pause_alt"}) {
        const picture shot(run.folder / (std::string(name) + ".png"));
        ASSERT_TRUE(shot.read()) << name;
        ExpectPauseLabels(paused, shot, name);
    }
    // Every texture the switches dropped was made again.
    const std::string log = ReadAll(run.folder / "logfile.txt");
    EXPECT_EQ(log.find("Failed to restore"), std::string::npos) << log;
    // The players' own options differ: Tester kept the demo's full screen and Sam switched it
    // off, so choosing between them switched the display mode.
    std::string players;
    ASSERT_TRUE(WithPlayers(scratch.Path(), [&players](profiles& all) {
        for (int i = 0; i < profiles::num_users(); ++i) {
            all.select_user(i);
            players += std::string(profiles::user_name(i).CStr()) + " " +
                       std::to_string(profiles::get_user_int("fullscreen", -1)) + "; ";
        }
        return true;
    }));
    EXPECT_EQ(players, "Tester 1; Sam 0; ");
}

}  // namespace

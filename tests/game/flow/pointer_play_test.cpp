// The pointer where the game's own objects do not choose one, in the real program headless
// (tests/game/support/play_harness.h): in the dome on the first visit, below the telescope's
// hide area; after the swan is found, where the lyre then shows its own pointer; in the map
// room after the travel; over the notice of a save the disk refused. The storm glass's lightning
// and the trail run under the inventory bar, as the observatory's picture does. The scripts are
// tests/game/flow/play_pointer_dome.txt, play_pointer_maproom.txt and play_pointer_notice.txt.
//
// The game draws its own pointer pictures into the frame; the system's pointer (id 1) is the
// window system's and never in a picture, so where a scene asks for it the game's log
// line "cursor: Pointer 1 at X, Y" (written as a pointer is applied) tells that it came.
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>

#include "tests/game/support/play_harness.h"
#include "tests/port/support/temp_folder.h"

namespace {

using namespace play_test;

// The demo's colours (tools/make_demo_pictures --list): the arrow, the hand and the walk
// pointers, the lightning's step, the trail's step and its head.
constexpr rgb kArrow{240, 240, 240};
constexpr rgb kHand{250, 200, 120};
constexpr rgb kWalk{140, 240, 140};
constexpr rgb kBolt{190, 220, 255};
constexpr rgb kTrailStep{240, 200, 120};
constexpr rgb kTrailHead{255, 240, 200};
// The inventory bar's top edge: its picture is nine tenths opaque, so an effect under it shows
// through faintly, as the ground does, but never in its own colour.
constexpr int kBarTop = 668;

// A pointer picture has its top-left corner at the pointer.
bool DrawnAt(const picture& shot, int x, int y, const rgb& pointer) {
    return near(shot.at(x + 2, y + 6), pointer, 6);
}

// The named picture of the run shows that pointer picture at x, y.
void ExpectPointer(const play_run& run, const char* name, int x, int y, const rgb& pointer) {
    const picture shot(run.folder / (std::string(name) + ".png"));
    ASSERT_TRUE(shot.read()) << name;
    EXPECT_TRUE(DrawnAt(shot, x, y, pointer)) << name << ": " << text(shot.at(x + 2, y + 6));
}

bool AnyNear(const picture& shot, int x0, int y0, int x1, int y1, const rgb& colour) {
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            if (near(shot.at(x, y), colour, 12)) {
                return true;
            }
        }
    }
    return false;
}

struct box {
    int x0, y0, x1, y1;
};

// In the named pictures the effect's colours show above the bar somewhere (so the pictures
// caught it), and nowhere over the bar's part of the box.
void ExpectUnderTheBar(const play_run& run, std::initializer_list<const char*> names,
                       std::initializer_list<rgb> colours, const box& where) {
    bool above = false;
    for (const char* name : names) {
        const picture shot(run.folder / (std::string(name) + ".png"));
        ASSERT_TRUE(shot.read()) << name;
        for (const rgb& colour : colours) {
            above = above || AnyNear(shot, where.x0, where.y0, where.x1, kBarTop - 1, colour);
            EXPECT_FALSE(AnyNear(shot, where.x0, kBarTop, where.x1, where.y1, colour))
                << name << ": " << text(colour) << " over the bar";
        }
    }
    EXPECT_TRUE(above) << "the effect shows in none of the pictures";
}

// A run of the script from the level, which must end cleanly; `fault` sets the storage fault
// switch.
play_run PlayerRun(const port_test::TempFolder& scratch, const char* script, const char* level,
                   const char* fault = "") {
    play_options options;
    options.script = script;
    options.first_scene = level;
    options.storage_fault = fault;
    const play_run run = Play(scratch.Path(), options);
    ExpectCleanExit(run);
    return run;
}

TEST(PointerPlay, TheDomeShowsThePointerOutsideItsHideAreaAndAfterTheMatch) {
    port_test::TempFolder scratch;
    const play_run run = PlayerRun(scratch, "tests/game/flow/play_pointer_dome.txt", "observatory");
    if (HasFatalFailure()) {
        return;
    }
    const std::string log = ReadAll(run.log);
    // The first visit: built with its level, the telescope had hidden nothing, and the sky
    // asks for no pointer; below the hide area the system pointer comes.
    EXPECT_TRUE(HasLine(log, "cursor: Pointer 1 at 400, 700")) << log;
    // The swan found: following ends and the system pointer comes ...
    EXPECT_TRUE(HasLine(log, "cursor: Pointer 1 at 342, 244")) << log;
    // ... which the lyre then turns into its own, the hand.
    ExpectPointer(run, "lyre", 122, 592, kHand);
    // Back down in the observatory, over its ground: the game's arrow.
    ExpectPointer(run, "observatory_back", 900, 652, kArrow);

    // The bolt runs down to (260, 700), the trail up from (560, 700): above the bar they show,
    // the bar covers the rest.
    ExpectUnderTheBar(run, {"bolt_52", "bolt_53", "bolt_54", "bolt_55"}, {kBolt},
                      {150, 380, 300, 720});
    ExpectUnderTheBar(run, {"trail_176", "trail_191", "trail_206"}, {kTrailStep, kTrailHead},
                      {520, 600, 720, 720});
}

TEST(PointerPlay, AfterTheMapsTravelThePointerFollowsWhatItIsOver) {
    port_test::TempFolder scratch;
    const play_run run = PlayerRun(scratch, "tests/game/flow/play_pointer_maproom.txt", "maproom");
    if (HasFatalFailure()) {
        return;
    }
    ExpectPointer(run, "marker_after", 652, 294, kWalk);
    // Over the map, the game's arrow, as over every scene's ground.
    ExpectPointer(run, "map_after", 400, 420, kArrow);
}

// Over the notice of a save the disk refused, the system's pointer shows and the game draws
// none of its own; once the notice is answered the game's arrow comes back.
TEST(PointerPlay, OverARefusedSavesNoticeTheSystemPointerShows) {
    port_test::TempFolder scratch;
    const play_run run =
        PlayerRun(scratch, "tests/game/flow/play_pointer_notice.txt", "maproom", "full:1");
    if (HasFatalFailure()) {
        return;
    }
    const std::string log = ReadAll(run.log);
    const size_t shown = log.find("cursor: System pointer shown over a window\n");
    const size_t back = log.find("cursor: Pointer 2 at 400, 330\n");
    ASSERT_NE(shown, std::string::npos) << log;
    EXPECT_NE(back, std::string::npos) << log;
    EXPECT_LT(shown, back) << log;
    const picture notice(run.folder / "notice.png");
    ASSERT_TRUE(notice.read());
    EXPECT_FALSE(DrawnAt(notice, 400, 330, kArrow)) << "the game's arrow over the notice";
    ExpectPointer(run, "notice_gone", 402, 330, kArrow);
}

}  // namespace

// The board's music companions outside a board: the per-level patch loop, the splash player
// and its profile record, the pending video, and the idle highlight's waits and choices.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/script/lua_function.h"
#include "core/script/script.h"
#include "core/sound/sound_instance.h"
#include "game/flow/board_links.h"
#include "game/flow/highlight_manager.h"
#include "game/flow/patch_music.h"
#include "game/flow/profiles.h"
#include "game/flow/scene.h"
#include "game/flow/splash_player.h"
#include "game/flow/theora_manager.h"
#include "game/model/math_functions.h"
#include "game/objects/object.h"
#include "tests/game/flow/music_world.h"

namespace {

using KS50::TString;

// A request only stores a name and the latest one wins; the start takes it and clears it. So a
// start with nothing stored plays nothing, and the second of the two starts below finds nothing
// left.
TEST(TheoraManager, PlaysTheLastRequestOnceAtTheNextStart) {
    std::vector<std::string> played;
    play_video_player_set([&](const TString& movie) { played.emplace_back(movie.CStr()); });
    theora_manager video;
    video.start_pending();
    video.request("a.ogv");
    video.request("b.ogv");
    video.update();  // starts nothing
    EXPECT_TRUE(played.empty());
    video.start_pending();
    video.start_pending();
    // The player holds a reference to the local `played`, so it is taken out before the test
    // returns.
    play_video_player_set(nullptr);
    EXPECT_EQ(played, std::vector<std::string>{"b.ogv"});
}

// A movie's function runs at the first step after its window has gone, and once; a request
// replaced before its start drops its function, and a movie that could not play is over at once.
TEST(TheoraManager, AMoviesFunctionRunsOnceTheMovieIsOver) {
    // Stands in for the game window: the manager learns from `video_playing` whether the movie
    // still runs, so the test ends a movie by clearing the flag.
    struct playing_links : board_window_links {
        bool video_playing() override { return playing; }
        bool playing = false;
    } links;
    board_window_links::set(&links);
    bool opens = true;
    // With `opens` false the start leaves `playing` false, which is how a movie that could not
    // open looks to the manager.
    play_video_player_set([&](const TString&) { links.playing = opens; });
    KS50::TScript script;
    script.DoLuaString(
        "ended = '' function a() ended = ended .. 'a' end "
        "function b() ended = ended .. 'b' end");
    const auto ended = [&script] { return std::string(script.GetGlobalString("ended").CStr()); };
    {
        theora_manager video;
        video.request("a.ogv", script.GetGlobalFunction("a"));
        video.request("b.ogv", script.GetGlobalFunction("b"));
        video.update();  // nothing started yet
        video.start_pending();
        video.update();  // still playing
        EXPECT_EQ(ended(), "");
        links.playing = false;
        video.update();
        // A second step after the end: a function that was kept would make the result "bb".
        video.update();
        EXPECT_EQ(ended(), "b");

        // No window appears this time, so the first step after the start already runs `a`, and "b"
        // becomes "ba".
        opens = false;
        video.request("missing.ogv", script.GetGlobalFunction("a"));
        video.start_pending();
        video.update();
        EXPECT_EQ(ended(), "ba");
    }
    play_video_player_set(nullptr);
    board_window_links::set(nullptr);
}

// The splash test writes its record into the shared profiles; left there, "intro.swf" would count
// as seen in a later test.
struct CompanionsTest : music_testing::MusicWorld {
    ~CompanionsTest() override { profiles::clear(); }
};

TEST_F(CompanionsTest, ThePatchPlaysOnAcrossALevelAndChangesWithIt) {
    Song("sounds/music/musicish/manor.ogg", 0.5);
    Song("sounds/music/musicish/storm.ogg", 0.5);
    // The map goes from level to patch. "manor" has no entry and plays under its own name, while
    // "attic" is sent to "storm".
    script.DoLuaString("patch_map = {attic = 'storm', cellar = '../manor'}");
    patch_music patch;
    patch.script_set(&script);
    patch.level_lookup_set([](const TString& scene) {
        return scene == "hall" || scene == "garden" ? TString("manor") : scene;
    });
    patch.scene_entered("hall");
    ASSERT_NE(patch.sound, nullptr);
    // Holding the instance keeps its address from being reused, so the equality below proves that
    // the music was not restarted, and its end can still be asked about after the change.
    const std::shared_ptr<KS50::TSoundInstance> manor = patch.sound->current();
    ASSERT_NE(manor, nullptr);
    EXPECT_TRUE(patch.sound->looping());
    patch.scene_entered("garden");
    EXPECT_EQ(patch.sound->current(), manor);  // no restart within the level
    patch.scene_entered("attic");
    EXPECT_EQ(patch.current_patch, "storm");
    EXPECT_TRUE(manor->IsDonePlaying());
    // A patch that is no plain name is refused; the music plays on.
    patch.scene_entered("cellar");
    EXPECT_EQ(patch.current_patch, "storm");
    EXPECT_TRUE(Logged("music: Refused the music patch '../manor': it must be one plain name"));
}

TEST_F(CompanionsTest, ASplashCannotBeCutShortTheFirstTimeInAProfile) {
    script.DoLuaString(
        "calls = '' style_input_no_abort = {name = 'no_abort'} style_input_abort = {name = "
        "'abort'} function SetDefaultStyle(s) calls = calls .. s.name .. ';' end "
        "function DisplaySplash(m, i, t) calls = calls .. m .. '|' .. i .. '|' .. t .. ';' end");
    splash_player splash;
    splash.script_set(&script);
    // Both kinds of quote, a bracket and a Lua comment mark: the name arrives whole only when
    // handed over as a value, not pasted into script text.
    const TString odd = "it's \"odd\"); os.exit(1) --.swf";
    for (const TString& name :
         {TString("intro.swf"), odd, TString("intro.swf"), TString("ro.swf")}) {
        splash.request(name);
        splash.update();
        splash.update();  // shown once
    }
    // The second "intro.swf" gets the abort style because the first showing recorded it. "ro.swf"
    // is the tail of that name yet counts as new, so whole names are compared, not parts of the
    // record.
    EXPECT_EQ(script.GetGlobalString("calls"), TString("no_abort;intro.swf||0;no_abort;") + odd +
                                                   "||0;abort;intro.swf||0;no_abort;ro.swf||0;");
    EXPECT_EQ(profiles::get_user_str("viewed_files", ""), TString("|intro.swf|") + odd + "|ro.swf");

    splash.skip_animations = true;
    splash.request("credits.swf");
    EXPECT_TRUE(splash.pending.IsEmpty());
}

struct HighlightTest : ::testing::Test {
    HighlightTest() : hall("hall") {
        highlight.script_set(&script);
        highlight.set_active(true);
    }
    ~HighlightTest() override { game_frame_time_set(0); }

    object* Add(const char* name, bool active, float px, float py, bool no_shine = false) {
        auto made = std::make_unique<object>();
        made->name = name;
        made->active = active;
        made->no_shine = no_shine;
        made->pos_set(px, py);
        return hall.add_object(std::move(made));
    }
    // Frames of 0.1 s until the next pick; the seconds waited.
    float WaitForPick() {
        // The timer should read `before - waited` after each step. A value more than half a step
        // above that means a pick has drawn a new wait: from 60, some 600 steps bring it near 0,
        // then it jumps to 10 or more. The half step absorbs float rounding, and the cap ends the
        // loop if no pick comes.
        const float before = highlight.timer;
        float waited = 0;
        while (waited < 1000) {
            game_frame_time_set(0.1f);
            highlight.update();
            waited += 0.1f;
            if (highlight.timer > before - waited + 0.05f) {
                break;
            }
        }
        return waited;
    }

    // Members go in reverse order, so the highlight, which keeps plain pointers to the hall's
    // objects, is destroyed before the scene and the script.
    KS50::TScript script;
    scene hall;
    highlight_manager highlight;
};

TEST_F(HighlightTest, AFirstMinuteThenTenToTwentySecondsAndAnObjectAtZeroIsDrawn) {
    object* lamp = Add("lamp", true, 0, 0);
    Add("rug", true, 5, 5, true);  // never shines
    highlight.scene_enter(&hall);
    ASSERT_EQ(highlight.candidates, std::vector<object*>{lamp});
    EXPECT_FALSE(highlight.from_list);
    EXPECT_FALSE(highlight.sparkle_shown());
    // The tolerance is one 0.1 s frame plus rounding, as a pick can only fall on a frame.
    EXPECT_NEAR(WaitForPick(), 60, 0.11);
    EXPECT_TRUE(highlight.has_target);
    EXPECT_EQ(highlight.x, 0);
    EXPECT_TRUE(highlight.sparkle_shown());  // at x = 0, and drawn
    for (int i = 0; i < 20; ++i) {
        const float wait = highlight.timer;
        EXPECT_GE(wait, 10);
        EXPECT_LT(wait, 20);
        EXPECT_NEAR(WaitForPick(), wait, 0.11);
    }
}

TEST_F(HighlightTest, HardModeMultipliesByTheScenesFactor) {
    // The first wait takes the full factor: 40 * 1.5 = 60. The bounds use whole numbers: 20.7
    // becomes 20 and 1.5 becomes 1, leaving 10 and 20; a factor of 2 gives 20 and 40, not 41.
    struct Case {
        const char* factor;
        float first;
        int low, high;
    } cases[] = {{"1.5", 60, 10, 20}, {"2", 80, 20, 40}};
    for (const Case& c : cases) {
        script.DoLuaString(("highlight = {hall = {initial_time = 40, min_time = 20.7, max_time = "
                            "10, hard_factor = " +
                            std::string(c.factor) + "}}")
                               .c_str());
        highlight.hard_set(true);
        // Entering the scene works out the times, so the mode has to be set first.
        highlight.scene_enter(&hall);
        EXPECT_FLOAT_EQ(highlight.timer, c.first) << c.factor;
        // Bounds given the wrong way round are swapped.
        EXPECT_EQ(highlight.min_time, c.low) << c.factor;
        EXPECT_EQ(highlight.max_time, c.high) << c.factor;
    }
    highlight.hard_set(false);
    highlight.scene_enter(&hall);
    EXPECT_FLOAT_EQ(highlight.timer, 40);
}

TEST_F(HighlightTest, ListedCandidatesAndNoActiveCandidate) {
    Add("lamp", false, 10, 10);
    object* clock = Add("clock", true, 30, 40);
    script.DoLuaString(
        "highlight = {hall = {initial_time = 1, objects = {'ghost', 'lamp', 'clock'}}}");
    highlight.scene_enter(&hall);
    EXPECT_TRUE(highlight.from_list);
    // The inactive lamp stays listed; whether an object is active is looked at when picking, so
    // the pick falls on the clock.
    ASSERT_EQ(highlight.candidates.size(), 2u);  // the ghost is not in the scene
    WaitForPick();
    EXPECT_EQ(highlight.x, 30);
    EXPECT_EQ(highlight.y, 40);

    clock->active = false;
    // Less than one frame is left, so the next step picks at once and finds no active candidate.
    highlight.timer = 0.05f;
    WaitForPick();
    EXPECT_FALSE(highlight.has_target);
    EXPECT_EQ(highlight.x, highlight_manager::kNowhere);
    EXPECT_FALSE(highlight.sparkle_shown());
    EXPECT_GE(highlight.timer, 10);  // a new wait all the same

    // No scene: nothing is picked.
    highlight.scene_enter(nullptr);
    EXPECT_TRUE(highlight.candidates.empty());
}

}  // namespace

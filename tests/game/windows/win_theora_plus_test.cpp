// The skippable video window through `play_video`, headless: the modal window its script
// makes, the timeline that plays without a movie, looping, skipping, and the video flag that
// stands from the window's set-up to its destruction.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/script/lua_table.h"
#include "core/window/modal_window.h"
#include "game/model/frame_time.h"
#include "game/model/game_log.h"
#include "game/model/math_functions.h"
#include "game/windows/app_layer.h"
#include "game/windows/win_theora_plus.h"
#include "tests/core/script/scratch_assets.h"
#include "tests/core/window/fake_platform_services.h"
#include "tests/core/window/scripted_screen.h"

namespace {

using KS50::TString;

// Drives the skippable video window without a real movie: each test has a script call open it,
// ticks and draws it by hand, and checks when it closes. The fixture writes this description where
// `play_video` reads it, and `Video()` and `TheoraOpen()` find the result by the two names given
// here, so the names must change together. Closing takes the modal off the top at once, while
// destruction waits for a flush.
constexpr const char* kTheoraScript =
    "SetWindowName('theora')\n"
    "win_theora_plus{ name = 'video', x = 0, y = 0, w = 1024, h = 768 }()\n";

// Finishes after a given number of steps; counts its steps and draws.
class counted_timeline : public video_timeline {
public:
    // A length of 0, the value used when the table has none, is finished before the first step.
    explicit counted_timeline(int length) : length_(length) {}
    void update() override { ++steps; }
    void draw() override {}
    bool finished() const override { return steps >= length_; }
    int steps = 0;

private:
    int length_;
};

// Installs the player and timeline hooks and a log sink, which outlive a single test unless they
// are cleared.
struct VideoWindow : ::testing::Test {
    VideoWindow() {
        game_log_console_set([this](const TString& line, int) { lines.emplace_back(line.CStr()); });
        scripted.manager.RegisterWindowType(win_theora_plus::kTypeName, win_theora_plus::ClassId());
        assets.Write(win_theora_plus::kScript, kTheoraScript);
        register_math_functions(*scripted.script);  // `play_video` among them
        win_theora_plus::player_install();
        // The window owns the timeline through the returned pointer. `made` only observes it, so
        // it must not be followed once the window has been destroyed.
        win_theora_plus::timeline_maker_set([this](KS50::TLuaTable& table) {
            made = new counted_timeline(static_cast<int>(table.GetNumber("length", 0)));
            return std::unique_ptr<video_timeline>(made);
        });
    }
    // The windows go first, while the hooks are still in place. The hooks must then be cleared,
    // because two of them are lambdas holding `this` and would otherwise point at a dead fixture.
    ~VideoWindow() override {
        scripted.manager.Shutdown();
        win_theora_plus::timeline_maker_set(nullptr);
        play_video_player_set(nullptr);
        game_log_console_set(nullptr);
    }
    // Null unless the top modal is the one the script named, so a null also means the window has
    // closed or never opened.
    win_theora_plus* Video() {
        KS50::TModalWindow* top = scripted.manager.GetTopModal();
        return top != nullptr && top->GetName() == "theora"
                   ? static_cast<win_theora_plus*>(top->FindChild("video", -1))
                   : nullptr;
    }
    // Lua hands back 1 or 0 since a missing global cannot be read directly as a number.
    bool SkipVideoThere() {
        scripted.script->DoLuaString("there = skip_video ~= nil and 1 or 0");
        return scripted.script->GetGlobalNumber("there") == 1;
    }
    // Needs some modal window on the stack, as the top one is dereferenced unchecked.
    bool TheoraOpen() { return scripted.manager.GetTopModal()->GetName() == "theora"; }

    std::vector<std::string> lines;
    counted_timeline* made = nullptr;
    KS50::FakePlatformServices platform;
    KS50::test::TScratchAssets assets;
    KS50::test::TScriptedScreen scripted;
};

TEST_F(VideoWindow, SkipAnimationsOpensNothing) {
    scripted.script->DoLuaString("skip_animations = 1 play_video('intro')");
    EXPECT_FALSE(TheoraOpen());
    EXPECT_FALSE(app_layer().is_video_playing);
}

TEST_F(VideoWindow, ATimelineAlonePlaysToItsEndThenTheWindowCloses) {
    // The file defines a global table with the video's own name, and that table reaches the
    // timeline maker: `length` 3 means three steps.
    assets.Write("videos/intro.lua", "intro = { length = 3 }");
    scripted.script->DoLuaString("play_video('intro')");
    win_theora_plus* video = Video();
    ASSERT_NE(video, nullptr);
    EXPECT_FALSE(video->playing_get());  // no movie file
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(video->timeline_get(), made);
    // The step comes with the drawing, so the three ticks see 0, 1 and 2 steps and go on, and the
    // fourth sees 3 and closes.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(video->OnTaskAnimate());
        video->Draw();
    }
    EXPECT_FALSE(video->OnTaskAnimate());
    EXPECT_FALSE(TheoraOpen());
}

// The game's own timelines, as the start-up installs them: the presentation tracks, stepped by
// the game's frame time at each drawing.
TEST_F(VideoWindow, APresentationTimelinePlaysOverTheVideoByTheFrameTime) {
    // Replaces the counting maker from the fixture, so `made` stays null here.
    win_theora_plus::timeline_maker_set(sp_video_timeline::maker());
    assets.Write(
        "videos/title.lua",
        "title = { { show = { { 0.2, 0.6 } },\n"
        "            params = { { t = 0.2, x = 100, a = 0 }, { t = 0.6, x = 200, a = 1 } } } }");
    scripted.script->DoLuaString("play_video('title')");
    win_theora_plus* video = Video();
    ASSERT_NE(video, nullptr);
    auto* timeline = dynamic_cast<sp_video_timeline*>(video->timeline_get());
    ASSERT_NE(timeline, nullptr);
    ASSERT_EQ(timeline->timeline.tracks.size(), 1u);
    EXPECT_FLOAT_EQ(timeline->timeline.length, 0.6f);

    // Three draws of 0.25 s bring the time to 0.25, 0.5 and 0.75. The first is already past the
    // track's start at 0.2, and only the third passes the end at 0.6.
    game_frame_time_set(0.25f);
    video->Draw();
    EXPECT_TRUE(timeline->timeline.tracks[0]->active);
    EXPECT_TRUE(video->OnTaskAnimate());
    video->Draw();
    EXPECT_TRUE(video->OnTaskAnimate());  // 0.5 s of 0.6
    video->Draw();
    // The frame time is global, so it is put back to 0 for the tests that follow.
    game_frame_time_set(0);
    EXPECT_TRUE(timeline->finished());
    EXPECT_FALSE(video->OnTaskAnimate());
    EXPECT_FALSE(TheoraOpen());
}

TEST_F(VideoWindow, TheFlagStandsFromSetUpToDestructionAndSkipVideoGoesWithTheLastWindow) {
    EXPECT_FALSE(app_layer().is_video_playing);
    scripted.script->DoLuaString("play_video('missing')");  // neither movie nor timeline
    win_theora_plus* video = Video();
    ASSERT_NE(video, nullptr);
    EXPECT_TRUE(app_layer().is_video_playing);
    EXPECT_EQ(video->timeline_get(), nullptr);
    EXPECT_FALSE(video->OnTaskAnimate());  // closes on its first tick
    EXPECT_FALSE(TheoraOpen());
    EXPECT_TRUE(app_layer().is_video_playing);  // until it is gone
    EXPECT_TRUE(SkipVideoThere());
    // The flag and the `skip_video` global are both released by the destruction, not by the close.
    scripted.manager.FlushPendingDestroys();
    EXPECT_FALSE(app_layer().is_video_playing);
    EXPECT_FALSE(SkipVideoThere());
}

TEST_F(VideoWindow, ALoopingMovieStartsAgainAndStaysUntilSkipped) {
    assets.Write("windows/loop.lua",
                 "SetWindowName('theora')\n"
                 "win_theora_plus{ name = 'video', loop = true, video_file = 'videos/a.ogv' }()\n");
    assets.Write("videos/a.ogv", "not decodable, but there");
    KS50::TWindow* found = win_theora_plus::window_open_from_file("windows/loop.lua", "video");
    ASSERT_NE(found, nullptr);
    auto* video = static_cast<win_theora_plus*>(found);
    EXPECT_TRUE(video->loop_get());
    EXPECT_TRUE(video->playing_get());
    // Called by hand in place of a decoder reaching the end; with `loop` set it must restart the
    // movie and leave the window open.
    video->OnMovieEnd();
    EXPECT_TRUE(video->playing_get());
    EXPECT_TRUE(TheoraOpen());
    // Skipping closes the window even though the movie loops.
    scripted.script->DoLuaString("skip_video()");
    EXPECT_FALSE(TheoraOpen());
}

TEST_F(VideoWindow, AnEndedMovieClosesTheWindow) {
    scripted.script->DoLuaString("play_video('clip')");
    win_theora_plus* video = Video();
    ASSERT_NE(video, nullptr);
    video->OnMovieEnd();
    EXPECT_FALSE(video->playing_get());
    EXPECT_FALSE(TheoraOpen());
}

TEST_F(VideoWindow, AScriptWithoutTheVideoWindowIsLoggedAndItsModalGoes) {
    // The child has the expected name but is a plain `Window`, so finding the name alone must not
    // count as success.
    assets.Write(win_theora_plus::kScript, "Window{ name = 'video' }()\n");
    KS50::TModalWindow* before = scripted.manager.GetTopModal();
    scripted.script->DoLuaString("play_video('intro')");
    // The modal pushed for the video has been removed again, leaving the earlier one on top.
    EXPECT_EQ(scripted.manager.GetTopModal(), before);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(win_theora_plus::kScript), std::string::npos);
}

TEST_F(VideoWindow, NamesStayInsideTheVideoFolder) {
    // A parent path, an absolute path, backslashes, a drive prefix and an empty name. The
    // backslashes are escaped twice, for C++ and for Lua, so the name that arrives is `a\..\b`.
    for (const char* name : {"../scenes/x", "/etc/x", "a\\\\..\\\\b", "c:x", ""}) {
        // Cleared for each name, so the count below shows exactly one log line per refusal.
        lines.clear();
        scripted.script->DoLuaString(TString("play_video('") + name + "')");
        EXPECT_FALSE(TheoraOpen()) << name;
        EXPECT_EQ(lines.size(), 1u) << name;
    }
}

}  // namespace

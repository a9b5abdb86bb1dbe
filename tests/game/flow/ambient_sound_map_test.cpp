// Ambient sound: atmospheres shared between scenes, their loops across scene changes and the
// random one-shots by game time, on real Ogg files.
#include "game/flow/ambient_sound_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/math/random.h"
#include "core/sound/sound_instance.h"
#include "game/model/random_helpers.h"
#include "tests/game/flow/music_world.h"

namespace {

using KS50::TString;

// Each test gets its own short Ogg files and a Lua table that maps a scene to a place and a group
// of one-shots; the tests then drive the map through preload, scene_changed and update.
struct AmbientTest : music_testing::MusicWorld {
    AmbientTest() {
        Song("sounds/ambient/forest/loop.ogg", 0.5);
        // The capital in Wren.ogg matters: by raw bytes it would sort before crow.ogg, but the
        // first test expects it last, as wren.ogg.
        for (const char* shot : {"Wren.ogg", "crow.ogg", "owl.ogg"}) {
            Song(std::string("sounds/ambient/forest/birds/") + shot, 0.1);
        }
        Song("sounds/ambient/cave/loop.ogg", 0.5);
        // path and glade name the same pair, so they can share one atmosphere. No file is made for
        // the group drips, which leaves cave with a loop alone. pit has a bad place and ledge a
        // bad group, the other name of each being plain.
        script.DoLuaString(
            "ambient_map = {path = {loc = 'forest', group = 'birds'},"
            " glade = {loc = 'forest', group = 'birds'}, cave = {loc = 'cave', group = 'drips'},"
            " pit = {loc = '..', group = 'birds'}, ledge = {loc = 'cave', group = 'a/../..'}}");
        ambient.script_set(&script);
        // A fixed seed makes the random delays and picks repeat from run to run.
        game_random().Seed(7);
    }

    ambient_sound_map ambient;
};

TEST_F(AmbientTest, ScenesOfOnePlaceShareItsAtmosphereAndRestartItsLoop) {
    ambient.preload("path");
    ambient.preload("glade");
    ambient.preload("nowhere");
    ASSERT_EQ(ambient.atmospheres.size(), 1u);
    ambient_sound_map::atmosphere* forest = ambient.atmospheres.begin()->second.get();
    // The one-shots in the index's order of lower-cased names.
    std::vector<std::string> names;
    for (const auto& shot : forest->one_shots) {
        names.emplace_back(shot->file().CStr());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"sounds/ambient/forest/birds/crow.ogg",
                                               "sounds/ambient/forest/birds/owl.ogg",
                                               "sounds/ambient/forest/birds/wren.ogg"}));

    ambient.scene_changed("path");
    EXPECT_EQ(ambient.current, forest);
    // Holding the shared pointer keeps the first instance alive after the restart, so its address
    // cannot be reused and it can still be asked whether it is done.
    const std::shared_ptr<KS50::TSoundInstance> first = forest->loop.current();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(forest->loop.playing());
    ambient.scene_changed("glade");
    EXPECT_EQ(ambient.current, forest);
    EXPECT_NE(forest->loop.current(), first);  // the same loop, started again
    EXPECT_TRUE(first->IsDonePlaying());

    // A scene without an entry stops the loop and keeps the atmosphere.
    ambient.scene_changed("attic");
    EXPECT_FALSE(forest->loop.playing());
    EXPECT_EQ(ambient.current, forest);
}

TEST_F(AmbientTest, OneShotsComeEvery11AndAHalfTo14AndAHalfSecondsOfGameTime) {
    ambient.preload("path");
    ambient.scene_changed("path");
    const auto& shots = ambient.current->one_shots;
    // A one-shot counts as started when its current instance differs from the one noted here; the
    // old pointers are only compared, never followed.
    std::vector<const KS50::TSoundInstance*> voices(shots.size(), nullptr);
    std::vector<float> times;
    float now = 0;
    const auto step = [&] {
        ambient.update();
        now += game_frame_time();
        for (size_t i = 0; i < shots.size(); ++i) {
            if (shots[i]->current().get() != voices[i]) {
                voices[i] = shots[i]->current().get();
                times.push_back(now);
            }
        }
    };
    // Six delays of at most 14.5 seconds take 87, so 100 seconds must hold at least six starts.
    // The 0.06 allowed in the checks covers one frame of 0.05 and rounding.
    Run(100, 0.05f, step);
    ASSERT_GE(times.size(), 6u);
    EXPECT_GE(times[0], 11.5f - 0.06f);
    EXPECT_LE(times[0], 14.5f + 0.06f);
    for (size_t i = 1; i < times.size(); ++i) {
        EXPECT_GE(times[i] - times[i - 1], 11.5f - 0.06f) << i;
        EXPECT_LE(times[i] - times[i - 1], 14.5f + 0.06f) << i;
    }

    // A paused game window gives no frame time: the timer stands still.
    const float left = ambient.one_shot_timer.remaining;
    const size_t played = times.size();
    // 400 frames of 0.05 would be 20 seconds, longer than the longest delay, so a timer that
    // ignored the pause would fire here.
    for (int i = 0; i < 400; ++i) {
        game_frame_time_set(0.05f, true);
        step();
    }
    EXPECT_EQ(ambient.one_shot_timer.remaining, left);
    EXPECT_EQ(times.size(), played);
}

TEST_F(AmbientTest, APlaceWithoutOneShotsPlaysOnlyItsLoop) {
    ambient.preload("cave");
    ambient.scene_changed("cave");
    ASSERT_NE(ambient.current, nullptr);
    EXPECT_TRUE(ambient.current->one_shots.empty());
    EXPECT_TRUE(ambient.current->loop.playing());
    // 15 seconds outlast the longest delay of 14.5, so the timer has run out by the end.
    Run(15, 0.1f, [this] { ambient.update(); });
    EXPECT_FALSE(ambient.one_shot_timer.running());  // expired, and not started again
}

TEST_F(AmbientTest, PlacesAndGroupsThatLeaveTheirFolderAreRefused) {
    ambient.preload("pit");
    ambient.preload("ledge");
    EXPECT_TRUE(ambient.atmospheres.empty());
    EXPECT_TRUE(Logged("ambient: Refused the ambient place '..': it must be one plain name"));
    EXPECT_TRUE(Logged("ambient: Refused the ambient group 'a/../..': it must be one plain name"));
    // Asked directly, without a scene's entry in the Lua table, a bad place name still yields
    // null.
    EXPECT_EQ(ambient.get_or_load("c:", "x"), nullptr);
}

}  // namespace

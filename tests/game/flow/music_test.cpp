// The music: programs of songs that fade, repeat and stop, interrupts (cues) and the return
// from them, context selection, the script globals and the music map's areas, on real Ogg
// songs and a frame clock the test drives.
#include "game/flow/music_manager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/script/lua_table.h"
#include "core/sound/sound_instance.h"
#include "game/flow/board.h"
#include "game/flow/music_map.h"
#include "game/flow/scene.h"
#include "game/flow/somnar_states.h"
#include "game/objects/message_mngr_realm.h"
#include "game/objects/obj_break.h"
#include "tests/game/flow/music_world.h"

namespace {

using KS50::TString;

struct MusicTest : music_testing::MusicWorld {
    MusicTest() {
        Song("sounds/music/a.ogg", 0.5);
        Song("sounds/music/b.ogg", 0.5);
        Song("sounds/music/cue.ogg", 0.3);
    }
    ~MusicTest() override { music.reset(); }

    // The manager registered on the script after `settings` ran.
    void Start(const std::string& settings) {
        script.DoLuaString(settings.c_str());
        music = std::make_unique<music_manager>();
        music->register_script(script);
    }
    int Number(const std::string& expression) {
        script.DoLuaString(("r = " + expression).c_str());
        return static_cast<int>(script.GetGlobalNumber("r"));
    }
    void Step(float seconds, float frame = 0.1f) {
        Run(seconds, frame, [this] { music->update(); });
    }
    std::string Main() const {
        music_context* context = music->current;
        return context != nullptr && context->main != nullptr ? context->main->name.CStr() : "";
    }

    std::unique_ptr<music_manager> music;
};

TEST_F(MusicTest, ATwoStepProgramFadesPlaysInTurnAndRepeatsItsFirstStep) {
    Start("music_settings = {def_fade = 2}");
    const int id = Number(
        "music_load_program_conf({{load = 'sounds/music/a.ogg', time = 10},"
        " {load = 'sounds/music/b.ogg', time = 10}})");
    EXPECT_EQ(id, 2);                 // the songs of g_music have context 1
    EXPECT_EQ(music->current_id, 1);  // making a context does not select it
    music->select_context(id);
    script.DoLuaString("music_play(0, false)");
    music_song* a = music->current->song(1);
    music_song* b = music->current->song(2);
    ASSERT_NE(a->instance, nullptr);
    EXPECT_TRUE(Logged("music: Starting sounds/music/a.ogg correctly"));
    EXPECT_TRUE(Logged("music: Programming song 1"));

    Step(1);
    EXPECT_NEAR(a->level, 0.5f, 0.06f);  // halfway into its 2 s fade-in
    Step(8.8f);
    EXPECT_FALSE(a->stop_after_fade);
    Step(0.3f);  // 10 s: a fades out, b waits for it
    EXPECT_TRUE(a->stop_after_fade);
    EXPECT_EQ(Main(), "sounds/music/a.ogg");
    Step(2.3f);
    EXPECT_TRUE(a->stopped);
    EXPECT_EQ(Main(), "sounds/music/b.ogg");
    EXPECT_FALSE(b->stopped);
    EXPECT_LT(b->level, 0.3f);  // fading in

    // After b the program runs out and keeps playing its first step.
    Step(12.5f);
    EXPECT_EQ(Main(), "sounds/music/a.ogg");
    Step(12.5f);
    EXPECT_EQ(Main(), "sounds/music/a.ogg");
    EXPECT_EQ(music->current->position, 3);
    EXPECT_TRUE(music->is_running());
}

TEST_F(MusicTest, ASongWithoutTimeFadesOutAfterItsLengthAndThePause) {
    Song("sounds/music/long.ogg", 95);
    Start("music_settings = {def_pause = 5}");
    music->select_context(music->create_context());
    EXPECT_EQ(music->load("sounds/music/long.ogg", 0), 1);
    music->program_add_song(1);
    music->play(0, true);
    music_song* song = music->current->song(1);
    EXPECT_NEAR(song->end_time, 100, 0.01);
    EXPECT_FLOAT_EQ(song->level, 1);  // immediate: no fade-in
    Step(99.75f, 0.25f);
    EXPECT_FALSE(song->stop_after_fade);
    Step(0.25f, 0.25f);
    EXPECT_TRUE(song->stop_after_fade);
}

TEST_F(MusicTest, ACueFadesTheSongOutAndBackInOnceEvenAfterAReturn) {
    Start(
        "music_settings = {def_fade = 1}"
        " g_music = {cue = {'sounds/music/cue.ogg', 2}, [7] = {'sounds/music/b.ogg'}}");
    EXPECT_EQ(Number("g_music.cue.idx") + Number("g_music[7].idx"), 3);  // 1 and 2, any order
    music->select_context(
        Number("music_load_program_conf({{load = 'sounds/music/a.ogg', time = 100}})"));
    music->play(0, true);
    music_song* a = music->current->main;
    const std::string cue = "music_context_global(g_music.cue.idx, false)";

    script.DoLuaString(cue.c_str());
    Step(0.5f);
    EXPECT_TRUE(a->fading_out);
    EXPECT_NEAR(a->level, 0.5f, 0.06f);
    // The cue fades out from 2 s and ends a second later: then the song fades back in.
    Step(2.8f);
    EXPECT_EQ(music->current->interrupt, nullptr);
    EXPECT_FALSE(a->fading_out);
    EXPECT_TRUE(a->playing);
    EXPECT_EQ(a->dir, 1);

    Step(2);
    script.DoLuaString(cue.c_str());
    Step(1.5f);
    script.DoLuaString("music_context_return()");
    EXPECT_TRUE(a->playing);  // fading in at once
    EXPECT_EQ(a->dir, 1);
    music_song* playing_cue = music->current->interrupt;
    ASSERT_NE(playing_cue, nullptr);
    EXPECT_TRUE(playing_cue->stop_after_fade);
    // Paused again before the cue has gone: its end must not bring the song back.
    script.DoLuaString("music_pause(true, false)");
    Step(1.2f);
    EXPECT_EQ(music->current->interrupt, nullptr);
    EXPECT_TRUE(playing_cue->stopped);
    EXPECT_EQ(a->dir, -1);
    EXPECT_TRUE(a->fading_out);
    EXPECT_FALSE(music->current->skip_resume);
}

TEST_F(MusicTest, SelectingContextsAndStoppingPrograms) {
    Start("");
    EXPECT_EQ(Number("music_load('sounds/music/a.ogg', 1)"), 1);  // into the g_music context
    music->select_context(0);
    EXPECT_EQ(Number("music_load('sounds/music/a.ogg', 1)"), 0);  // no current context

    // A go-to 0 step stops the program: nothing follows.
    const int id =
        Number("music_load_program_conf({{load = 'sounds/music/a.ogg', time = 1}, {go_to = 0}})");
    music->select_context(id);
    music->play(0, true);
    music_context* context = music->current;
    music_song* a = context->main;
    Step(1.2f);
    EXPECT_TRUE(Logged("music: Stopping via goto 0"));
    EXPECT_FALSE(context->running);
    lines.clear();
    Step(3);
    EXPECT_TRUE(lines.empty());
    EXPECT_TRUE(a->stopped);

    // Selecting the current context changes nothing; an unknown one fades the music out.
    music->play(0, false);
    music->select_context(id);
    EXPECT_TRUE(context->running);
    EXPECT_FALSE(a->stop_after_fade);
    music->select_context(99);
    EXPECT_EQ(music->current, nullptr);
    EXPECT_EQ(music->current_id, 0);
    EXPECT_TRUE(a->stop_after_fade);
    EXPECT_FALSE(music->is_running());
}

TEST_F(MusicTest, GoToStepsThatNeverReachASongEndWithALogLine) {
    Start("");
    music->select_context(
        Number("music_load_program_conf({{go_to = 1}, {go_to = -1}, {load = 'x.ogg'}})"));
    music->play(0, false);
    EXPECT_TRUE(
        Logged("music: Music program stopped at step 1: its go-to steps never reach a song"))
        << (lines.empty() ? "" : lines.back());
    EXPECT_EQ(music->current->main, nullptr);
}

// A go-to near either end of the int range from any step: the target is summed wide, and one
// outside the program is its first step, whose song plays.
TEST_F(MusicTest, GoToStepsNearTheIntLimitsLandOnTheFirstStep) {
    Start("");
    for (const char* go_to : {"2^31 - 1", "-2^31", "2^31", "1e300", "-1/0"}) {
        const std::string program = std::string(
                                        "music_load_program_conf({{load = 'a.ogg'},"
                                        " {go_to = ") +
                                    go_to + "}, {go_to = " + go_to + "}})";
        music->select_context(Number(program.c_str()));
        for (int step : {1, 2}) {
            music->current->play_step(step, true);
            ASSERT_NE(music->current->main, nullptr) << go_to << " from " << step;
            EXPECT_EQ(music->current->main, music->current->song(1)) << go_to << " from " << step;
        }
    }
}

// A context deleted while its song interrupts another leaves nothing pointing at the song.
TEST_F(MusicTest, DeletingTheCueContextReleasesTheInterrupt) {
    Start("g_music = {cue = {'sounds/music/cue.ogg'}}");
    const int global = music->current_id;
    music->select_context(Number("music_load_program_conf({{load = 'sounds/music/a.ogg'}})"));
    script.DoLuaString("music_context_global(1, true)");
    ASSERT_NE(music->current->interrupt, nullptr);
    music->delete_context(global);
    EXPECT_EQ(music->global, nullptr);
    EXPECT_EQ(music->current->interrupt, nullptr);
    Step(0.5f);  // updates touch no freed song
    // Ids are handed out again, the freed one first.
    EXPECT_EQ(music->create_context(), global);
}

struct MusicMapTest : MusicTest {
    MusicMapTest() {
        Start("");
        map.manager_set(music.get());
        script.DoLuaString(
            "music_map = {"
            "  forest = {def = 'glade',"
            "    {scene = 'path', {load = 'sounds/music/a.ogg'}},"
            "    {scene = 'glade', {load = 'sounds/music/b.ogg'}},"
            "    {scene = 'hut', alias = 'path'},"
            "    {scene = 'well', alias = 'nowhere'}},"
            "  woods = 'forest',"
            "  echoes = {{scene = 'cave', alias = 'path'}},"
            "  default = {{scene = 'any', {load = 'sounds/music/a.ogg'}}}}");
        map.table = script.GetGlobalTable("music_map");
    }
    ~MusicMapTest() override { map.release(); }

    music_map map;
};

TEST_F(MusicMapTest, AreasMakeAContextPerProgramAndAliasesShareThem) {
    map.select_area("woods");  // an area named by another
    EXPECT_EQ(map.area, "woods");
    ASSERT_EQ(map.entries.size(), 4u);
    EXPECT_EQ(map.entries["hut"], map.entries["path"]);
    EXPECT_EQ(map.entries["well"], 0);  // an alias of a scene without an entry
    EXPECT_EQ(map.default_context, map.entries["glade"]);
    EXPECT_EQ(map.current, -1);

    map.scene_entered("hut", false);
    EXPECT_EQ(music->current_id, map.entries["path"]);
    music_song* a = music->current->main;
    ASSERT_NE(a, nullptr);
    Step(0.3f);
    // The same context again does not restart its song; the well (0) leaves the music alone.
    map.scene_entered("path", false);
    map.scene_entered("well", false);
    EXPECT_GT(a->elapsed, 0.25f);
    EXPECT_EQ(music->current->main, a);
    map.scene_entered("unlisted", false);
    EXPECT_EQ(music->current_id, map.default_context);

    // An area of aliases only has no default: a scene without an entry fades the music out.
    map.select_area("echoes");
    EXPECT_EQ(map.default_context, -1);
    EXPECT_EQ(map.entries["cave"], 0);
    music_context* glade = music->current;
    map.scene_entered("elsewhere", false);
    EXPECT_EQ(music->current, nullptr);
    EXPECT_FALSE(glade->running);

    map.select_area("unknown");  // the default area
    EXPECT_EQ(map.entries.count("any"), 1u);
}

TEST_F(MusicMapTest, ReleaseDeletesTheContextsAndTheSameAreaLoadsAgain) {
    map.select_area("forest");
    map.scene_entered("path", true);
    const size_t before = music->contexts.size();
    map.release();
    EXPECT_EQ(music->contexts.size(), before - 2);
    EXPECT_EQ(music->current, nullptr);
    EXPECT_EQ(map.current, 0);
    map.select_area("forest");
    EXPECT_EQ(map.entries.size(), 4u);
    map.scene_entered("path", true);
    ASSERT_NE(music->current, nullptr);
    EXPECT_NE(music->current->main, nullptr);
}

TEST_F(MusicMapTest, TheLevelProgramCommandLoadsItsOwnArea) {
    std::unique_ptr<KS50::TLuaTable> area;
    script.DoLuaString("area = {{scene = 'attic', {load = 'sounds/music/b.ogg'}}}");
    area = script.GetGlobalTable("area");
    map.load_area(*area);
    EXPECT_EQ(map.entries.size(), 1u);
    EXPECT_EQ(map.default_context, map.entries["attic"]);
}

// The board serves the music commands and steps the music: the cue and song commands reach
// the current context, the level program command its music map, and the scene road selects,
// steps and releases the contexts.
TEST_F(MusicTest, TheBoardCarriesTheCommandsAndTheScenesToTheMusic) {
    Start("g_music = {cue = {'sounds/music/cue.ogg'}}");
    board game;
    game.setup(script, std::make_unique<message_mngr_realm>(&game.registry));
    script.DoLuaString(
        "music_level_prog({{scene = 'attic', {load = 'sounds/music/a.ogg', time = 50},"
        " {load = 'sounds/music/b.ogg'}}})");
    ASSERT_EQ(game.music.entries.count("attic"), 1u);
    game.create_scene("attic");
    game.goto_scene("attic");
    const int id = game.music.entries["attic"];
    ASSERT_EQ(music->current_id, id);
    music_context* attic = music->current;
    ASSERT_NE(attic->main, nullptr);
    Run(1, 0.1f, [&game] { game.update(); });
    EXPECT_NEAR(attic->main->elapsed, 1, 0.01);

    script.DoLuaString("cue_cue()");
    EXPECT_EQ(attic->interrupt, music->global->song(1));
    EXPECT_FLOAT_EQ(attic->interrupt->level, 1);  // at once
    script.DoLuaString("context_start(2, false)");
    EXPECT_EQ(attic->interrupt, attic->song(2));

    // Leaving for a scene of another level stops the music as the curtain comes down.
    files.Write("scenes/cellar/scene.lua", "level = {}\n");
    game.levels.group_of_scene["cellar"] = "cellar";
    game.request_scene_change("cellar", true, false, false);
    game.update();
    EXPECT_FALSE(attic->running);
    EXPECT_TRUE(attic->main->stop_after_fade);

    game.delete_scene("attic");
    EXPECT_EQ(music->context(id), nullptr);
    EXPECT_TRUE(game.music.entries.empty());
    EXPECT_EQ(music->current, nullptr);
}

// A break whose object pauses the music pauses the running context until the break ends; an
// object that does not leaves the music playing.
TEST_F(MusicTest, ABreakPausesTheMusicOnlyForObjectsThatAskIt) {
    Start("");
    board game;
    game.setup(script, std::make_unique<message_mngr_realm>(&game.registry));
    const int id = Number("music_load_program_conf({{load = 'sounds/music/a.ogg', time = 50}})");
    music->select_context(id);
    script.DoLuaString("music_play(0, false)");
    music_context* context = music->current;
    ASSERT_TRUE(context->running);
    for (bool pauses : {true, false}) {
        obj_break page;
        page.name = "page";
        page.pauses_music = pauses;
        game.registry.add(nullptr, &page);
        break_state state;
        state.owner_board = &game;
        state.value_text = "page";
        state.enter();
        EXPECT_EQ(context->running, !pauses) << pauses;
        state.leave();
        EXPECT_TRUE(context->running) << pauses;
        game.registry.remove_object(&page);
    }
}

}  // namespace

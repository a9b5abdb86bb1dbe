// The board's outline modules over the real script and serialiser: `mod_spec` (click gate,
// scenes, current scene), the game-wide level table, the flow state (a drag, a scene change
// and a break saved mid-way) and the register of scene sounds with its loops.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/assets/asset_manager.h"
#include "core/script/lua_table.h"
#include "core/sound/ogg_data_source.h"
#include "core/sound/sound_manager.h"
#include "game/flow/inventory_manager.h"
#include "game/flow/mod_lv.h"
#include "game/flow/mod_sounds.h"
#include "game/flow/mod_spec.h"
#include "game/flow/mod_state.h"
#include "game/flow/pers_table_mod.h"
#include "game/flow/scene.h"
#include "game/flow/somnar_states.h"
#include "game/model/frame_time.h"
#include "game/model/path_helper.h"
#include "game/model/object_sound.h"
#include "game/objects/obj_item.h"
#include "platform/sound_manager_data.h"
#include "tests/game/flow/mod_world.h"

namespace {

using KS50::TString;

// Sounds load and play on the dummy driver; built before the board and gone after it.
struct sound_stage {
    sound_stage() {
        KS50::RegisterOggDataSourceBuilder();
        KS50::TSoundManager::SetDataFactory(&KS50::TAudioSoundManagerData::Create);
        sounds = std::make_unique<KS50::TSoundManager>();
        // Names resolve as given, as start-up sets it.
        path_helper::reset();
        path_helper::init();
    }
    ~sound_stage() {
        path_helper::reset();
        sounds.reset();
        KS50::TSoundManager::SetDataFactory(nullptr);
        asset_manager.StopLoader();
    }
    KS50::TAssetManager asset_manager;
    std::unique_ptr<KS50::TSoundManager> sounds;
};

struct ModStateTest : ::testing::Test, sound_stage, mod_test::mod_world {};

TEST_F(ModStateTest, TheSpecKeepsTheGateTheScenesAndTheCurrentSceneAndGivesThemBack) {
    Build();
    Start("house");
    game->goto_scene("garden");
    game->click_gate().allow_click(false);
    game->click_gate().allow_click(false);
    Save();
    Lua(Text("game_spec"));
    EXPECT_EQ(Number("game_spec.block_amount"), 2);
    EXPECT_EQ(String("game_spec.scenes[1]") + " " + String("game_spec.scenes[2]"),
              "garden hall");  // the board's scene map is in name order
    EXPECT_EQ(String("game_spec.current_scene"), "garden");

    // A restarted program with the level's list: the saved list and scene win.
    Lua("game_spec = nil");
    Build();
    Start("house", false, true);
    EXPECT_EQ(game->scenes_module.scene_names, (std::vector<TString>{"garden", "hall"}));
    EXPECT_STREQ(game->current_scene_name().CStr(), "garden");
    // The stored count is not given back: what blocked then is not running now.
    EXPECT_EQ(game->click_gate().blocks(), 0);

    // A hole ends the list; fields of the wrong type read as their defaults, and with no
    // current scene the level's first is the one to resume in.
    stored["game_spec"] =
        "game_spec = { block_amount = 'x', scenes = { 'hall', nil, 'garden' }, current_scene = 5 }";
    game->pers.load_now(false, true);
    EXPECT_EQ(game->scenes_module.scene_names, (std::vector<TString>{"hall"}));
    EXPECT_STREQ(game->spec_module.current_scene.CStr(), "hall");
    EXPECT_TRUE(game->spec_module.current_scene_replaced);
    EXPECT_EQ(game->click_gate().blocks(), 0);
}

// An edited save whose count of click blocks is huge: after the load the gate holds only the
// blocks set since, so clicks reach the scene, and the next save stores no more than those.
TEST_F(ModStateTest, AStoredCountOfClickBlocksNeverLocksTheGameAfterALoad) {
    Build();
    Start("house");
    Save();
    stored["game_spec"] = Text("game_spec") + "\ngame_spec.block_amount = 1e9\n";
    Build();
    Start("house", false, true);
    EXPECT_TRUE(game->click_gate().clicks_allowed());
    Save();
    Lua(Text("game_spec"));
    EXPECT_EQ(Number("game_spec.block_amount"), 0);
}

// A game saved on a travel map's trip: after the load the resumed trip holds the one block
// (the game's own other block is not brought back) and its arrival frees every click.
TEST_F(ModStateTest, ATripSavedOnTheWayHoldsOneBlockAfterTheLoadAndNoneAfterArriving) {
    assets.Write("scenes/cave/scene.lua",
                 "level = { { kind = 'map', name = 'map', active = true, dx = 400, dy = 300,"
                 "  x_rational = 512, y_rational = 384 },"
                 " on_load_fnc = function()"
                 "  msg_send('map_area_add', 'map', { area = { x = 100, y = 100, w = 100,"
                 "   h = 100, name = 'harbour' } })"
                 "  msg_send('map_area_add', 'map', { area = { x = 900, y = 600, w = 100,"
                 "   h = 100, name = 'tower' } })"
                 "  msg_send('map_check_pending_trip', 'map', {})"
                 " end }\n");
    const auto frames = [this](int count) {
        game_frame_time_set(0.25f);
        for (int i = 0; i < count; ++i) {
            game->update();
            game->pre_draw();
        }
    };
    Build();
    Start("caves");
    game->click_gate().allow_click(false);  // a block of the game's own
    Lua("msg_send('map_travel', 'map', { a_idx = 2 })");
    ASSERT_EQ(game->click_gate().blocks(), 2);
    frames(4);
    Save();

    Build();
    Start("caves", false, true);
    EXPECT_EQ(game->click_gate().blocks(), 1);
    frames(40);  // the trip's four seconds and the arrival's one
    EXPECT_TRUE(game->click_gate().clicks_allowed());
}

TEST_F(ModStateTest, ASaveWhileDraggingPutsTheItemBackAndStoresPlay) {
    Build();
    Start("house");
    obj_item* key = static_cast<obj_item*>(game->scene_items->find("key"));
    ASSERT_NE(key, nullptr);
    ASSERT_TRUE(game->pick_item(key, 10, 10));
    game->inventory->finish_flights();
    // The key is on the pointer (the bar's drag asks for the state "dragging").
    game->states.request_state(state_manager::kTopLevel, board::kStateDragging, false, 0);
    game->update();
    ASSERT_EQ(game->states.last_requested, board::kStateDragging);
    Save();
    EXPECT_EQ(game->states.last_requested, board::kStateGame);  // put back before the save
    EXPECT_EQ(game->inventory->index_of(key), 0);
    Lua(Text("game_state"));
    EXPECT_EQ(Number("game_state.state"), board::kStateGame);
    EXPECT_NE(Text("game_items").find("name = \"key\""), std::string::npos);
}

TEST_F(ModStateTest, ASaveMidChangeStoresTheChangeAndALoadTakesItUpAgain) {
    Build();
    Start("house");
    game->click_gate().allow_click(false);
    Lua("move('garden')");
    game->update();  // "end" is on: the curtain blocks clicks
    ASSERT_EQ(game->states.last_requested, board::kStateEnd);
    Save();
    Lua(Text("game_state") + "\n" + Text("game_spec"));
    EXPECT_EQ(Number("game_state.state"), board::kStateEnd);
    EXPECT_EQ(String("game_state.next_scene"), "garden");
    EXPECT_EQ(String("game_state.next_scene_discard"), "false");
    EXPECT_EQ(String("game_state.next_scene_unload"), "false");
    EXPECT_EQ(Number("game_spec.block_amount"), 0);
    EXPECT_FALSE(game->spec_module.zero_block_amount);

    Build();
    game->start_session("house", false, true, false);
    game->flags.next_scene = TString();
    Frames(10, [this] { return game->pers_status == pers_manager::kLoadDone; });
    EXPECT_STREQ(game->flags.next_scene.CStr(), "garden");
    EXPECT_TRUE(game->flags.scene_change_pending);
    EXPECT_FALSE(game->flags.next_scene_restore);
    EXPECT_EQ(game->states.last_requested, board::kStateEnd);
    game_frame_time_set(0.1f);
    for (int frame = 0;
         frame < 60 && game->states.top_state() != game->states.state_at(board::kStateGame);
         ++frame) {
        game->update();
        game->pre_draw();
    }
    EXPECT_STREQ(game->current_scene_name().CStr(), "garden");
    EXPECT_EQ(game->click_gate().blocks(), 0);
}

// A jump from the garden to the caves saved at each point of the change, then resumed by a
// restarted program: the change is carried out once from where the save caught it, and only
// the caves stay loaded. The scenes' hooks append to `said`.
TEST_F(ModStateTest, ALevelChangeSavedOnTheWayResumesAsOneChange) {
    for (const char* name : {"hall", "garden", "cave"}) {
        assets.Write(std::string("scenes/") + name + "/scene.lua",
                     std::string("level = { { kind = 'dummy', name = 'thing' },"
                                 " on_enter_fnc = function() said = said .. 'enter ") +
                         name + ";' end, on_exit_fnc = function() said = said .. 'exit " + name +
                         ";' end }\n");
    }
    // Short frames: the caves load before the curtain over them has faded out.
    game_frame_time_set(0.02f);
    const auto frame = [this] {
        game->update();
        game->pre_draw();
    };
    const struct {
        const char* when;
        // Played from the click until this holds.
        std::function<bool()> saved_at;
        int stored_state;
        const char* said_before;
        const char* said_on_resume;
    } cases[] = {
        {"the curtain still fading in",
         [this] { return game->states.last_requested == board::kStateEnd; }, board::kStateEnd, "",
         "exit garden;enter cave;"},
        {"the leave's own save, the garden left",
         [this] { return game->pers_status == pers_manager::kSaveDone; }, board::kStateStart,
         "exit garden;", "enter cave;"},
        {"the caves entered, the curtain fading out",
         [this] {
             return game->current_scene_name() == "cave" &&
                    game->states.last_requested == board::kStateStart;
         },
         board::kStateGame, "exit garden;enter cave;", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        stored.clear();
        Lua("said = ''");
        Build();
        Start("house");
        game->goto_scene("garden", true);
        ASSERT_EQ(board_test::take_said(*script), "enter hall;enter garden;");
        Lua("jump('cave')");
        int played = 0;
        do {
            frame();
        } while (!c.saved_at() && ++played < 200);
        ASSERT_LT(played, 200);
        // The leave's save is the moment itself; the others are saved as a close saves.
        if (game->pers_status != pers_manager::kSaveDone) {
            Save();
        }
        ASSERT_EQ(board_test::take_said(*script), c.said_before);
        Lua(Text("game_state"));
        EXPECT_EQ(Number("game_state.state"), c.stored_state);

        Build();
        Start("house", false, true);
        for (played = 0;
             played < 200 && game->states.top_state() != game->states.state_at(board::kStateGame);
             ++played) {
            frame();
        }
        EXPECT_EQ(board_test::take_said(*script), c.said_on_resume);
        EXPECT_STREQ(game->current_scene_name().CStr(), "cave");
        std::string loaded;
        for (int i = 0; i < game->scene_count(); ++i) {
            loaded += std::string(game->scene_at(i)->name.CStr()) + ";";
        }
        EXPECT_EQ(loaded, "cave;");
        EXPECT_TRUE(game->click_gate().clicks_allowed());
    }
}

TEST_F(ModStateTest, AStoredStateTheBoardCannotTakeResumesPlay) {
    Build();
    Start("house");
    Save();
    const struct {
        const char* text;
        int state;
    } cases[] = {
        {"game_state = { state = 2, next_scene = '../../etc' }", board::kStateGame},
        {"game_state = { state = 2, next_scene = 'nowhere' }", board::kStateGame},
        {"game_state = { }", board::kStateGame},
        {"game_state = { state = 5 }", board::kStateGame},
        {"game_state = { state = 99 }", board::kStateGame},
        // A break of an object the scene has not would show nothing, and nothing would end it.
        {"game_state = { state = 4, break_object = 'ghost' }", board::kStateGame},
    };
    for (const auto& c : cases) {
        stored["game_state"] = c.text;
        game->flags.next_scene_restore = true;
        game->flags.next_scene = "kept";
        game->pers.load_now(false, true);
        EXPECT_EQ(game->states.last_requested, c.state) << c.text;
        EXPECT_STREQ(game->flags.next_scene.CStr(), "kept") << c.text;
        game->update();
    }
    // Without the board's restore flag the state module starts play afresh.
    stored["game_state"] = "game_state = { state = 4, break_object = 'thing' }";
    game->flags.next_scene_restore = false;
    game->pers.load_now(false, true);
    EXPECT_EQ(game->states.last_requested, board::kStateGame);
}

TEST_F(ModStateTest, LoopsThatPlayAreStoredFromIndexZeroAndPlayAgainOnce) {
    assets.Write("sounds/a.ogg", mod_test::real_asset("sounds/general/def_click.ogg"));
    assets.Write("sounds/b.ogg", mod_test::real_asset("sounds/general/def_click.ogg"));
    // The hall loads its loops as it loads (the objects' default activity sounds are
    // registered beside them).
    assets.Write("scenes/hall/scene.lua",
                 "level = { { kind = 'dummy', name = 'thing' }, on_load_fnc = function()"
                 " a = sfx_load('sounds/a.ogg', true) b = sfx_load('sounds/b.ogg', true)"
                 " c = sfx_load('sounds/a.ogg', false) end }\n");
    Build();
    Start("house");
    const auto playing = [this] {
        std::vector<std::string> names;
        for (const auto& [owner, sound] : game->sounds_module.sounds) {
            if (sound->playing()) {
                names.emplace_back(sound->file().CStr());
            }
        }
        return names;
    };
    Lua("sfx_play(a) sfx_play(b) sfx_play(c)");
    ASSERT_EQ(playing(), (std::vector<std::string>{"sounds/a.ogg", "sounds/b.ogg"}));
    Save();
    Lua(Text("game_sounds"));
    EXPECT_EQ(String("game_sounds[0]"), "sounds/a.ogg");
    EXPECT_EQ(String("game_sounds[1]"), "sounds/b.ogg");
    EXPECT_EQ(String("game_sounds[2]"), "nil");

    // Stopped, then loaded: both play again; a name stored twice starts its loop once.
    game->sounds_module.stop_all();
    ASSERT_TRUE(playing().empty());
    stored["game_sounds"] =
        "game_sounds = { [0] = 'sounds/a.ogg', 'sounds/b.ogg', 'sounds/a.ogg', 7 }";
    game->pers.load_now(false, true);  // the hall made again, with its loops
    EXPECT_EQ(playing(), (std::vector<std::string>{"sounds/a.ogg", "sounds/b.ogg"}));
    Save();
    Lua("game_sounds = nil " + Text("game_sounds"));
    EXPECT_EQ(String("game_sounds[1]"), "sounds/b.ogg");

    // A scene that goes takes its sounds out of the register first.
    game->delete_scene("hall");
    for (const auto& [owner, sound] : game->sounds_module.sounds) {
        EXPECT_STRNE(sound->file().CStr(), "sounds/a.ogg");
    }
}

TEST_F(ModStateTest, TheGameWideLevelTableIsReadOncePerSaveAndARestartEmptiesIt) {
    Build();
    Start("house");
    Lua("lv_g = { visited = 3, name = 'x' }");
    Save();
    Lua("lv_g = nil");
    game->pers.load_now(false, true);
    EXPECT_EQ(Number("lv_g.visited"), 3);
    EXPECT_FALSE(game->lv_module.load_pending);
    // A second load before a save keeps what the scripts did since.
    Lua("lv_g.visited = 4");
    game->pers.load_now(false, true);
    EXPECT_EQ(Number("lv_g.visited"), 4);
    // A restart: empty, though a table is stored; also when the flag alone asks for it.
    game->pers.load_now(true, true);
    EXPECT_EQ(String("next(lv_g)"), "nil");
    Lua("lv_g = { visited = 9 }");
    game->lv_module.load_pending = true;
    game->pers.has_saved_data = true;
    game->pers.restart = true;
    game->lv_module.load();
    EXPECT_EQ(String("next(lv_g)"), "nil");
}

// A table module that counts what its load did.
struct counted_module : pers_table_mod {
    counted_module() : pers_table_mod("counted") {}
    void fill_table(KS50::TLuaTable& table) override { table.SetNumber("n", 5); }
    void read_table(KS50::TLuaTable&) override { ++reads; }
    void on_no_saved_data() override { ++nothing; }
    int reads = 0;
    int nothing = 0;
};

TEST_F(ModStateTest, ATableModuleReadsNothingWhenTheLoadDoesNotResume) {
    Build();
    counted_module counted;
    game->pers.add_module(&counted);
    Start("house");
    Save();
    ASSERT_FALSE(Text("game_counted").empty());
    game->pers.load_now(false, false);
    EXPECT_EQ(counted.reads + counted.nothing, 0);
    game->pers.load_now(false, true);
    EXPECT_EQ(counted.reads, 1);
    stored.erase("game_counted");
    game->pers.load_now(false, true);
    EXPECT_EQ(counted.nothing, 1);
    game->pers.remove_module(&counted);
}

}  // namespace

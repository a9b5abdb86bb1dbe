// The scene and item state modules over the real script and serialiser: the stored text of a
// scene's changed properties and of the inventory, byte for byte, read back by a new board;
// the level tables stored and loaded on a change of level; the items a script keeps out of a
// save; the scene watchers; saves and loads with nothing to do.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/script/script.h"
#include "game/flow/inventory_manager.h"
#include "game/flow/mod_items.h"
#include "game/flow/mod_scenes.h"
#include "game/flow/scene.h"
#include "game/flow/state_manager.h"
#include "game/model/object_registry.h"
#include "game/objects/obj_item.h"
#include "game/objects/object.h"
#include "tests/game/flow/mod_world.h"

namespace {

using KS50::TString;

struct ModScenesTest : ::testing::Test, mod_test::mod_world {
    ModScenesTest() {
        assets.Write("scenes/hall/scene.lua",
                     "level = { { kind = 'dummy', name = 'a', free_text = 'hello' },"
                     " { kind = 'dummy', name = 'b', free_text = 'bye', pointer_id = 3 },"
                     " { kind = 'dummy' } }\n");
    }
    object* Object(const char* scene_name, const char* name) {
        return static_cast<object*>(
            object_map_find(&game->registry, game->find_scene(scene_name), name));
    }
    obj_item* Item(const char* name) {
        return static_cast<obj_item*>(game->scene_items->find(name));
    }
    void Pick(const char* name) {
        ASSERT_TRUE(game->pick_item(Item(name), 0, 0));
        game->inventory->finish_flights();
    }
    std::vector<std::string> Held() {
        std::vector<std::string> names;
        for (int i = 0; game->inventory->item_at(i) != nullptr; ++i) {
            names.emplace_back(game->inventory->item_at(i)->name.CStr());
        }
        return names;
    }
    // Frames of play (curtains move) until the scene is current.
    void Reach(const char* scene_name) {
        game_frame_time_set(0.1f);
        for (int frame = 0; frame < 60 && game->current_scene_name() != scene_name; ++frame) {
            game->update();
            game->pre_draw();
        }
        ASSERT_STREQ(game->current_scene_name().CStr(), scene_name);
    }
};

TEST_F(ModScenesTest, ASceneStoresItsChangedPropertiesAndANewBoardReadsThemBack) {
    Build();
    Start("house");
    object* a = Object("hall", "a");
    object* b = Object("hall", "b");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    a->pointer_id = 7;
    a->fade_time = 1.5f;
    a->free_text = "say \"hi\"\n\\ 'x'";
    a->active = true;
    b->free_text = "";  // emptied: kept as "", or it would read back as "bye"
    Save();
    EXPECT_EQ(Text("game_hall"),
              "diff = {\n"
              "\t{\n"
              "\t\tactive = true,\n"
              "\t\tfade_time_rational = 1.500000,\n"
              "\t\tfree_text = \"say \\\"hi\\\"\\n\\\\ \\'x\\'\",\n"
              "\t\tname = \"a\",\n"
              "\t\tpointer_id = 7,\n"
              "\t\ttooltip_str_id = \"\",\n"
              "\t},\n"
              "\t{\n"
              "\t\tfree_text = \"\",\n"
              "\t\tname = \"b\",\n"
              "\t\ttooltip_str_id = \"\",\n"
              "\t},\n"
              "\t{\n"
              "\t\ttooltip_str_id = \"\",\n"
              "\t},\n"
              "}\n");
    EXPECT_TRUE(Logged("mod_scenes: Saving hall to user data."));
    // The garden changed nothing: its block holds only what is always written.
    EXPECT_EQ(Text("game_garden"),
              "diff = {\n\t{\n\t\tname = \"thing\",\n\t\ttooltip_str_id = \"\",\n\t},\n}\n");

    Build();
    Start("house", false, true);
    EXPECT_TRUE(Logged("mod_scenes: Got diff'd hall from user data."));
    a = Object("hall", "a");
    b = Object("hall", "b");
    EXPECT_EQ(a->pointer_id, 7);
    EXPECT_FLOAT_EQ(a->fade_time, 1.5f);
    EXPECT_STREQ(a->free_text.CStr(), "say \"hi\"\n\\ 'x'");
    EXPECT_TRUE(a->active);
    EXPECT_TRUE(b->free_text.IsEmpty());
    EXPECT_EQ(b->pointer_id, 3);
    // Saved again, the changes read back count as changed still (the lamp, active now, is
    // also clickable since its init).
    Save();
    for (const char* line : {"\t\tfade_time_rational = 1.500000,\n", "\t\tpointer_id = 7,\n",
                             "\t\tfree_text = \"\",\n"}) {
        EXPECT_NE(Text("game_hall").find(line), std::string::npos) << line << Text("game_hall");
    }

    // A new game reads no stored scene.
    Build();
    Start("house", true, true);
    EXPECT_STREQ(Object("hall", "b")->free_text.CStr(), "bye");
}

TEST_F(ModScenesTest, TheInventoryIsStoredInSlotOrderAndPutBackByANewBoard) {
    Build();
    Start("house");
    Pick("rope");
    Pick("key");
    Item("key")->free_text = "worn \"old\"";
    Item("rope")->fade_time = 1.5f;
    Save();
    EXPECT_EQ(Text("game_items"),
              "items = {\n"
              "\t{\n"
              "\t\tactive = true,\n"
              "\t\tclickable = true,\n"
              "\t\tfade_time_rational = 1.500000,\n"
              "\t\tname = \"rope\",\n"
              "\t\ttooltip_str_id = \"\",\n"
              "\t},\n"
              "\t{\n"
              "\t\tactive = true,\n"
              "\t\tclickable = true,\n"
              "\t\tfree_text = \"worn \\\"old\\\"\",\n"
              "\t\tname = \"key\",\n"
              "\t\ttooltip_str_id = \"\",\n"
              "\t},\n"
              "}\n");

    Build();
    Start("house", false, true);
    EXPECT_EQ(Held(), (std::vector<std::string>{"rope", "key"}));
    EXPECT_EQ(game->inventory->item_count(), 2);
    EXPECT_STREQ(Item("key")->free_text.CStr(), "worn \"old\"");
    EXPECT_FLOAT_EQ(Item("rope")->fade_time, 1.5f);

    // Entries naming no item, or nothing, are left out; the last declaration binds too.
    stored["game_items"] =
        "items = { { name = 'ghost' }, { name = 5 }, { name = 'coin', free_text = 'gold' } }";
    Build();
    Start("house", false, true);
    EXPECT_EQ(Held(), std::vector<std::string>{"coin"});
    EXPECT_STREQ(Item("coin")->free_text.CStr(), "gold");
    EXPECT_TRUE(Logged("mod_items: Saved item ghost is no item: left out"));

    // A load that may not touch the inventory leaves it.
    game->items_module.load_allowed = false;
    stored["game_items"] = "items = { { name = 'key' } }";
    game->pers.load_now(false, true);
    EXPECT_EQ(Held(), std::vector<std::string>{"coin"});
    EXPECT_TRUE(game->items_module.load_allowed);
}

TEST_F(ModScenesTest, AnItemKeptOutIsMissingFromTheNextPlainSaveOnly) {
    Build();
    Start("house");
    Pick("key");
    Pick("coin");
    const auto saved_key = [this] {
        return Text("game_items").find("name = \"key\"") != std::string::npos;
    };
    Lua("dont_save_item('key')");
    Save();
    EXPECT_FALSE(saved_key());
    EXPECT_NE(Text("game_items").find("name = \"coin\""), std::string::npos);
    Lua("dont_save_item('key')");
    Save(true);
    EXPECT_TRUE(saved_key());
    Save();
    EXPECT_TRUE(saved_key());
}

TEST_F(ModScenesTest, ALevelChangeStoresTheLevelsTableAndLoadsTheNextOnes) {
    Build();
    Start("house");
    Lua("lv.rooms = 2");
    Lua("jump('caves')");
    Reach("cave");
    Lua("lv_keep_ = lv lv = nil " + Text("game_house_lv") + " house_ = lv lv = lv_keep_");
    EXPECT_EQ(Number("house_.rooms"), 2);
    EXPECT_TRUE(Logged("mod_scenes: Loading caves lv"));
    EXPECT_EQ(String("next(lv)"), "nil");  // nothing stored for the caves

    Lua("lv.deep = true");
    Lua("jump('house')");
    Reach("hall");
    EXPECT_EQ(Number("lv.rooms"), 2);
    EXPECT_EQ(String("lv.deep"), "nil");
    Lua("lv_keep_ = lv lv = nil " + Text("game_caves_lv") + " caves_ = lv lv = lv_keep_");
    EXPECT_EQ(String("caves_.deep"), "true");

    // Within a level nothing is switched: the table stays the one loaded.
    Lua("lv.rooms = 3");
    Lua("move('garden')");
    Reach("garden");
    EXPECT_EQ(Number("lv.rooms"), 3);
}

TEST_F(ModScenesTest, AWatcherRunsAtItsScenesNextSaveOnly) {
    Build();
    Start("house");
    Lua("watched = 0 pers_set_scene_watcher({ f = function() watched = watched + 1 end })");
    Save();
    Save();
    EXPECT_EQ(Number("watched"), 1);
}

TEST_F(ModScenesTest, NothingToSaveOrLoadFinishesAtOnce) {
    Build();
    game->scenes_module.scene_names.clear();
    game->pers.start_load(nullptr, false, false);
    EXPECT_EQ(game->pers.step(), pers_manager::kLoadDone);
    game->pers.start_save(nullptr, false);
    EXPECT_EQ(game->pers.step(), pers_manager::kSaveDone);
    EXPECT_EQ(game->scenes_module.scene_index, 0);
}

// A large scene's objects are restored a batch a frame, and every one of them, the last batch's
// included, gets its stored changes back before the scene starts.
TEST_F(ModScenesTest, ALargeSceneIsRestoredOverSeveralFramesWithEveryChange) {
    constexpr int kObjects = 150;
    std::string text = "level = {\n";
    for (int i = 0; i < kObjects; ++i) {
        text += "  { kind = 'dummy', name = 'o" + std::to_string(i) + "' },\n";
    }
    assets.Write("scenes/cave/scene.lua", text + "}\n");
    Build();
    Start("caves");
    for (int i = 0; i < kObjects; ++i) {
        Object("cave", ("o" + std::to_string(i)).c_str())->pointer_id = i;
    }
    Save();

    Build();
    game->start_session("caves", false, true, false);
    int frames = 0;
    while (game->pers_status != pers_manager::kLoadDone && frames < 20) {
        game->update();
        ++frames;
    }
    ASSERT_EQ(game->pers_status, pers_manager::kLoadDone);
    // Made; read; restored in three batches of at most 64 (the other modules share frames).
    EXPECT_GE(frames, 5);
    for (int i : {0, 63, 64, 128, kObjects - 1}) {
        EXPECT_EQ(Object("cave", ("o" + std::to_string(i)).c_str())->pointer_id, i) << i;
    }
}

// Saved values follow their objects by name: an entry left out (an unknown kind, a second
// object of a name) moves no object onto its neighbour's values, and the text comes back byte
// for byte through a load.
TEST_F(ModScenesTest, SavedValuesFollowTheirObjectsByNamePastLeftOutEntries) {
    assets.Write("scenes/hall/scene.lua",
                 "level = { { kind = 'dummy', name = 'a', free_text = 'ay' },"
                 " { kind = 'nonesuch', name = 'x' },"
                 " { kind = 'dummy', name = 'b', free_text = 'bee' },"
                 " { kind = 'dummy', name = 'a', free_text = 'second a' },"
                 " { kind = 'dummy', name = 'c', free_text = 'sea' } }\n");
    Build();
    Start("house");
    Object("hall", "b")->pointer_id = 5;
    Object("hall", "b")->free_text = "changed b";
    Object("hall", "c")->pointer_id = 9;
    Save();
    const std::string saved = Text("game_hall");

    Build();
    Start("house", false, true);
    ASSERT_EQ(game->find_scene("hall")->objects.size(), 3u);
    const struct {
        const char* name;
        int pointer_id;
        const char* free_text;
    } expected[] = {{"a", 1, "ay"}, {"b", 5, "changed b"}, {"c", 9, "sea"}};
    for (const auto& e : expected) {
        object* found = Object("hall", e.name);
        ASSERT_NE(found, nullptr) << e.name;
        EXPECT_EQ(found->pointer_id, e.pointer_id) << e.name;
        EXPECT_STREQ(found->free_text.CStr(), e.free_text) << e.name;
    }
    Save();
    EXPECT_EQ(Text("game_hall"), saved);

    // A block whose object is gone is ignored (logged); an object without a block starts
    // from its entry; the blocks' order does not matter.
    stored["game_hall"] =
        "diff = { { name = 'gone', pointer_id = 4 }, { name = 'c', pointer_id = 7 },"
        " { name = 'a', free_text = 'new a' } }";
    Build();
    Start("house", false, true);
    EXPECT_STREQ(Object("hall", "a")->free_text.CStr(), "new a");
    EXPECT_STREQ(Object("hall", "b")->free_text.CStr(), "bee");
    EXPECT_EQ(Object("hall", "b")->pointer_id, 1);
    EXPECT_EQ(Object("hall", "c")->pointer_id, 7);
    EXPECT_TRUE(Logged("board: Scene hall: saved values of gone ignored: no such object any more"));
}

// A scene object picked up (not an item of the items scene) leaves the inventory, held or
// still flying, when its scene is deleted; the bar and the next save never reach it again.
TEST_F(ModScenesTest, ASceneObjectPickedUpLeavesTheInventoryWithItsScene) {
    assets.Write("scenes/hall/scene.lua",
                 "level = { { kind = 'item', name = 'a' }, { kind = 'item', name = 'b' } }\n");
    Build();
    Start("house");
    Pick("key");
    ASSERT_TRUE(game->pick_item(Object("hall", "a"), 0, 0));
    game->inventory->finish_flights();
    ASSERT_TRUE(game->pick_item(Object("hall", "b"), 0, 0));  // still on its way
    ASSERT_EQ(game->inventory->item_count(), 3);
    Lua("jump('caves')");
    Reach("cave");
    ASSERT_EQ(game->find_scene("hall"), nullptr);
    EXPECT_EQ(Held(), std::vector<std::string>{"key"});
    EXPECT_EQ(game->inventory->item_count(), 1);
    EXPECT_TRUE(Logged("board: Item a leaves the inventory with its scene hall"));
    EXPECT_TRUE(Logged("board: Item b leaves the inventory with its scene hall"));
    for (int frame = 0; frame < 30; ++frame) {
        game->update();
        game->pre_draw();
    }
    Save();
    EXPECT_EQ(Text("game_items").find("name = \"a\""), std::string::npos);
    EXPECT_NE(Text("game_items").find("name = \"key\""), std::string::npos);
}

// Save, load, save: every stored text of a game holding items (one with a sprite), changed
// scenes, state, level tables, hints and a skip is the same the second time, byte for byte.
TEST_F(ModScenesTest, EveryStoredTextIsTheSameAfterALoadAndASecondSave) {
    assets.Write("scenes/items/scene.lua",
                 "level = { { kind = 'item', name = 'key', free_text = 'brass',"
                 "  sprites = { { x_rational = 40, y_rational = 50, dx = 30, dy = 20 } } },"
                 " { kind = 'item', name = 'rope', fade_time_rational = 2 },"
                 " { kind = 'item', name = 'coin' } }\n");
    assets.Write("scenes/tasks.lua", "tasks = { 'open_door', 'light_lamp' }\n");
    Build();
    Start("house");
    Reach("hall");
    // In play, as the game window puts it.
    game->states.request_state(state_manager::kTopLevel, board::kStateGame, false, 0);
    game->update();
    Pick("key");
    Pick("rope");
    Item("rope")->fade_time = 1.5f;
    Object("hall", "a")->pointer_id = 7;
    Object("hall", "b")->free_text = "changed";
    Lua("lv.rooms = 2");
    Lua("lv_g = lv_g or {} lv_g.found = 'lamp'");
    Lua("hint_done('open_door')");
    Lua("skip_me = function() end skip_set_w_table({ f = 'skip_me', t = 30 })");
    Save();
    const std::map<std::string, std::string> first = stored;
    for (const char* key : {"game_items", "game_hall", "game_garden", "game_spec", "game_state",
                            "game_lv", "game_house_lv", "game_hints", "game_skip"}) {
        EXPECT_EQ(first.count(key), 1u) << key;
    }
    // The key's sprite moved into its slot: its values are part of the text.
    EXPECT_NE(first.at("game_items").find("sprites = {"), std::string::npos)
        << first.at("game_items");
    EXPECT_NE(first.at("game_skip").find("skip_me"), std::string::npos) << first.at("game_skip");
    EXPECT_NE(first.at("game_lv").find("lamp"), std::string::npos) << first.at("game_lv");

    Build();
    Start("house", false, true);
    Reach("hall");
    Save();
    EXPECT_EQ(stored.size(), first.size());
    for (const auto& [key, text] : first) {
        EXPECT_EQ(Text(key), text) << key;
    }
}

// The draggables `add_drag_on` names belong to their scene: it keeps them while another scene
// is shown and its saved values name them (under the key saves have always used), so a resumed
// game, which shows the scene without its on_enter, drags them as the first entry did. A save
// that names none (older ones) restores none, and a name no object carries any more is passed
// by.
TEST_F(ModScenesTest, DraggablesStayWithTheirSceneThroughASceneChangeAndASave) {
    assets.Write("scenes/hall/scene.lua",
                 "level = { { kind = 'dummy', name = 'a' }, { kind = 'dummy', name = 'b' },"
                 " { kind = 'dummy', name = 'c' },"
                 " on_enter_fnc = function() add_drag_on('b') add_drag_on('a') add_drag_on('b')"
                 " add_drag_on('nothing') end }\n");
    const auto draggables = [this] {
        std::vector<std::string> names;
        for (const object* draggable : game->find_scene("hall")->draggables()) {
            names.emplace_back(draggable->name.CStr());
            EXPECT_TRUE(game->scene_entity.is_draggable(draggable)) << draggable->name.CStr();
        }
        return names;
    };
    const std::vector<std::string> named{"b", "a"};
    Build();
    Start("house");
    Reach("hall");
    EXPECT_EQ(draggables(), named);
    Lua("move('garden')");
    Reach("garden");
    EXPECT_FALSE(game->scene_entity.is_draggable(Object("hall", "a")));
    Lua("move('hall')");
    Reach("hall");
    EXPECT_EQ(draggables(), named);
    // Saved in play, not in the middle of the scene change, which a resume would finish.
    for (int frame = 0; frame < 60 && game->states.top_state()->name != std::string("game");
         ++frame) {
        game->update();
        game->pre_draw();
    }
    Save();
    const std::string saved = Text("game_hall");
    const std::string list = "\tdrag_receivers = {\n\t\t\"b\",\n\t\t\"a\",\n\t},\n";
    ASSERT_NE(saved.find(list), std::string::npos) << saved;
    EXPECT_EQ(Text("game_garden").find("drag_receivers"), std::string::npos);

    // Resumed, the hall is shown without its on_enter and has its draggables from the save,
    // which the next save writes again as they were.
    Build();
    Start("house", false, true);
    EXPECT_TRUE(Logged("board: Going to scene hall"));
    EXPECT_EQ(draggables(), named);
    Save();
    EXPECT_EQ(Text("game_hall"), saved);

    const struct {
        const char* what;
        std::string list;
        std::vector<std::string> restored;
    } saves[] = {
        {"an older save", "", {}},
        {"a gone object and a list that ends early",
         "drag_receivers = { 'gone', 'c', {}, 'a' },",
         {"c"}},
    };
    for (const auto& save : saves) {
        stored["game_hall"] = saved.substr(0, saved.find(list)) + save.list +
                              saved.substr(saved.find(list) + list.size());
        Build();
        Start("house", false, true);
        EXPECT_EQ(draggables(), save.restored) << save.what;
    }
    EXPECT_TRUE(Logged("board: Scene hall: 1 saved draggables ignored: no such object any more"));
}

TEST_F(ModScenesTest, ASceneNameFromAStoredTextStaysInTheScenesFolder) {
    Build();
    stored["game_spec"] = "game_spec = { scenes = { 'hall', '../items' }, current_scene = 'hall' }";
    Start("house", false, true);
    EXPECT_EQ(game->scene_count(), 1);
    EXPECT_NE(game->find_scene("hall"), nullptr);
}

// A damaged or edited save whose list repeats a scene thousands of times and names hundreds of
// scenes the game does not have: the resume makes each real scene once, in the frames a clean
// resume of the same game takes, and the next save lists those scenes alone. A scene no level
// lists but the level the game was started with (a list of scenes) is one of the game's.
TEST_F(ModScenesTest, ASavedListOfRepeatsAndUnknownScenesLoadsEachSceneOnce) {
    // Each run of the hall's script counts itself.
    assets.Write("scenes/hall/scene.lua",
                 "hall_runs = (hall_runs or 0) + 1\n"
                 "level = { { kind = 'dummy', name = 'a' }, { kind = 'dummy', name = 'b' } }\n");
    assets.Write("scenes/den/scene.lua", "level = { { kind = 'dummy', name = 'chair' } }\n");
    constexpr const char* kStarted = "hall garden den";
    Build();
    Start(kStarted);
    game->goto_scene("garden");
    Save();
    const std::string clean = Text("game_spec");
    ASSERT_NE(clean.find("\"den\""), std::string::npos) << clean;
    // A resume as a restarted program makes it, with a frame budget that a load stepping
    // through every listed name would run out of: the frames it took and the hall's runs.
    const auto resume = [this](int budget) {
        Build();
        Lua("hall_runs = 0");
        game->start_session(kStarted, false, true, false);
        int frames = 0;
        while (frames < budget && game->pers_status != pers_manager::kLoadDone) {
            game->update();
            ++frames;
        }
        return std::make_pair(frames, static_cast<int>(Number("hall_runs")));
    };
    const auto [clean_frames, clean_runs] = resume(100);
    ASSERT_EQ(game->pers_status, pers_manager::kLoadDone);

    std::string edited =
        "game_spec = { block_amount = 0, current_scene = 'garden', scenes = { 'den', ";
    for (int i = 1; i <= 500; ++i) {
        edited += "'lost_" + std::to_string(i) + "', 'hall', 'hall', 'hall', 'hall', ";
    }
    stored["game_spec"] = edited + "'garden', 'hall' } }\n";
    const auto [frames, runs] = resume(10 * clean_frames + 50);
    EXPECT_EQ(game->pers_status, pers_manager::kLoadDone);
    EXPECT_LE(frames, clean_frames + 2) << "a clean resume took " << clean_frames;
    EXPECT_EQ(runs, clean_runs);
    EXPECT_EQ(game->scenes_module.scene_names, (std::vector<TString>{"den", "hall", "garden"}));
    EXPECT_EQ(game->scene_count(), 3);
    EXPECT_STREQ(game->current_scene_name().CStr(), "garden");
    EXPECT_TRUE(Logged("mod_scenes: Scene hall is listed 2001 times: it loads once"));
    EXPECT_TRUE(Logged("mod_scenes: Saved scene \"lost_500\" dropped: the game has no such scene"));

    Save();
    Lua(Text("game_spec"));
    EXPECT_EQ(Number("#game_spec.scenes"), 3);
    EXPECT_EQ(String("game_spec.scenes[1]") + " " + String("game_spec.scenes[2]") + " " +
                  String("game_spec.scenes[3]"),
              "den garden hall");
    EXPECT_EQ(stored.count("game_lost_1"), 0u);
}

// The file lookup ignores the case of ASCII letters, so every spelling of a scene's name finds
// its folder: a saved list of 2,000 spellings of the garden loads the garden once, under the
// level's own name, in the frames and script runs of a clean resume, and its save lists it
// once. Nor is a scene folder the game's levels do not list a scene of a saved game: the
// inventory's own ("items", in any spelling), whose state would be saved as the inventory's,
// and a folder with a scene script that no level names.
TEST_F(ModScenesTest, SpellingsOfASceneAndFoldersNoLevelListsLoadNoSceneOfTheirOwn) {
    assets.Write("scenes/garden/scene.lua",
                 "garden_runs = (garden_runs or 0) + 1\n"
                 "level = { { kind = 'dummy', name = 'bench' } }\n");
    assets.Write("scenes/attic/scene.lua", "level = { { kind = 'dummy', name = 'trunk' } }\n");
    Build();
    Start("house");
    Pick("rope");
    Lua("lv.rooms = 2");
    game->goto_scene("garden");
    Object("garden", "bench")->free_text = "sat on";
    Save(true);
    const auto resume = [this] {
        Build();
        Lua("garden_runs = 0");
        game->start_session("house", false, true, false);
        int frames = 0;
        while (frames < 200 && game->pers_status != pers_manager::kLoadDone) {
            game->update();
            ++frames;
        }
        game->update();
        return std::make_pair(frames, static_cast<int>(Number("garden_runs")));
    };
    const auto [clean_frames, clean_runs] = resume();
    ASSERT_EQ(game->pers_status, pers_manager::kIdle);

    // Every spelling of "garden" but the level's own: its 64 spellings, over and over.
    std::string list;
    for (int i = 0; i < 2000; ++i) {
        std::string spelt = "garden";
        for (size_t letter = 0; letter < spelt.size(); ++letter) {
            if ((1 + i % 63) & (1 << letter)) {
                spelt[letter] = static_cast<char>(spelt[letter] - 'a' + 'A');
            }
        }
        list += "'" + spelt + "', ";
    }
    stored["game_spec"] = "game_spec = { block_amount = 0, current_scene = 'GARDEN', scenes = { " +
                          list + "'items', 'Items', 'attic', 'hall' } }\n";
    stored["game_Garden"] = "diff = { { name = 'bench', free_text = 'a spelling' } }\n";
    const auto [frames, runs] = resume();
    EXPECT_EQ(game->pers_status, pers_manager::kIdle);
    EXPECT_LE(frames, clean_frames) << "a clean resume took " << clean_frames;
    EXPECT_EQ(runs, clean_runs);
    EXPECT_EQ(game->scenes_module.scene_names, (std::vector<TString>{"garden", "hall"}));
    EXPECT_EQ(game->scene_count(), 2);
    EXPECT_STREQ(game->current_scene_name().CStr(), "garden");
    EXPECT_STREQ(Object("garden", "bench")->free_text.CStr(), "sat on");
    EXPECT_TRUE(Logged("mod_scenes: Scene garden is listed 2000 times: it loads once"));
    for (const char* name : {"items", "Items", "attic"}) {
        EXPECT_TRUE(Logged(std::string("mod_scenes: Saved scene \"") + name +
                           "\" dropped: the game has no such scene"))
            << name;
    }
    EXPECT_EQ(Held(), std::vector<std::string>{"rope"});
    EXPECT_EQ(Number("lv.rooms"), 2);

    // The quit's save keeps the inventory and lists the two scenes once; the next start has
    // them all.
    Save(true);
    Lua(Text("game_spec"));
    EXPECT_EQ(String("game_spec.scenes[1]") + " " + String("game_spec.scenes[2]") + " " +
                  String("game_spec.scenes[3]") + " " + String("game_spec.current_scene"),
              "garden hall nil garden");
    EXPECT_EQ(Text("game_items").rfind("items = {", 0), 0u) << Text("game_items");
    resume();
    EXPECT_EQ(Held(), std::vector<std::string>{"rope"});
    for (const std::string& line : journal.lines) {
        EXPECT_EQ(line.find("Saved data game_items not loaded"), std::string::npos) << line;
    }
}

// A scene whose state would be stored under another table's key is no scene, wherever its name
// comes from: the level a game starts with names it too.
TEST_F(ModScenesTest, ASceneNamedAsAnotherSavedTableIsRefused) {
    Build();
    Start("hall items Spec house_lv");
    EXPECT_EQ(game->scene_count(), 1);
    EXPECT_NE(game->find_scene("hall"), nullptr);
    EXPECT_TRUE(Logged(
        "mod_scenes: Scene name \"items\" refused: the saved game keeps other state under it"));
    Pick("rope");
    Save(true);
    EXPECT_EQ(Text("game_items").rfind("items = {", 0), 0u) << Text("game_items");
    EXPECT_NE(Text("game_items").find("\"rope\""), std::string::npos) << Text("game_items");
}

}  // namespace

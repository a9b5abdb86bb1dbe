// The scene and item state modules over the real script and serialiser: the stored text of a
// scene's changed properties and of the inventory, byte for byte, read back by a new board;
// the level tables stored and loaded on a change of level; the items a script keeps out of a
// save; the scene watchers; saves and loads with nothing to do.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/script/script.h"
#include "game/flow/inventory_manager.h"
#include "game/flow/mod_items.h"
#include "game/flow/mod_scenes.h"
#include "game/flow/scene.h"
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

TEST_F(ModScenesTest, ASceneNameFromAStoredTextStaysInTheScenesFolder) {
    Build();
    stored["game_spec"] = "game_spec = { scenes = { 'hall', '../items' }, current_scene = 'hall' }";
    Start("house", false, true);
    EXPECT_EQ(game->scene_count(), 1);
    EXPECT_NE(game->find_scene("hall"), nullptr);
}

}  // namespace

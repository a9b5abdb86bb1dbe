// Scenes as the board loads, shows and changes them: the scenes module's load walk from the
// scene scripts, the registry's matching, the gaming area's drags, simple drags behind the
// click gate, the loading bar's geometry, the curtains and the road of a scene change.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/script/script.h"
#include "game/flow/board_links.h"
#include "game/flow/cursor_manager.h"
#include "game/flow/game_board.h"
#include "game/flow/inventory_manager.h"
#include "game/flow/loader.h"
#include "game/flow/mod_scenes.h"
#include "game/flow/profiles.h"
#include "game/flow/scene.h"
#include "game/flow/scene_menu_cb.h"
#include "game/flow/screen_fader.h"
#include "game/model/debug_mode.h"
#include "game/model/frame_time.h"
#include "game/model/game_log.h"
#include "game/model/mouse_state.h"
#include "game/model/object_registry.h"
#include "game/objects/object.h"
#include "tests/core/script/scratch_assets.h"
#include "tests/game/flow/board_stage.h"
#include "tests/core/window/fake_platform_services.h"
#include "tests/core/window/scripted_screen.h"

namespace {

using KS50::TString;

// Hooks append to the global `said`.
std::string Hooks(const std::string& name) {
    // Gives three fields of a Lua scene table, with a trailing comma so that more fields or the
    // closing brace can follow. Hooks("hall") makes entering append "enter hall;", so the order of
    // the calls can be read from one string; the "or ''" covers the first call, when said is still
    // nil.
    return "on_enter_fnc = function() said = (said or '') .. 'enter " + name +
           ";' end, on_exit_fnc = function() said = (said or '') .. 'exit " + name +
           ";' end, on_load_fnc = function() said = (said or '') .. 'load " + name + ";' end,";
}

// Records what the board asks of the debug menu. Titles and callbacks grow together, so the index
// of a title also finds its callback, which this object owns from then on.
class menu_links : public board_window_links {
public:
    void menu_add(const TString& title, std::unique_ptr<menu_callback> callback) override {
        titles.emplace_back(title.CStr());
        callbacks.push_back(std::move(callback));
    }
    void menu_remove(const TString& title) override { removed.emplace_back(title.CStr()); }
    std::vector<std::string> titles;
    std::vector<std::string> removed;
    std::vector<std::unique_ptr<menu_callback>> callbacks;
};

// An object that takes what is dropped on it and records the drags it hears.
class drop_object : public object {
public:
    bool item_use(entity* item, float, float) override {
        used = item;
        return true;
    }
    // Returning itself makes this object the drag's target; the two reference arguments are left
    // as the caller set them.
    ent_2d* drag_begin(float px, float py, float&, float&) override {
        begun_x = px;
        begun_y = py;
        return this;
    }
    void on_simple_drag(float dx, float, bool finished) override {
        // The finishing step is stored with its sign turned, so one list shows both distance and
        // end: {30, -30} is a drag of 30 and then its end at 30.
        drags.push_back(finished ? -dx : dx);
    }
    entity* used = nullptr;
    float begun_x = 0;
    float begun_y = 0;
    std::vector<float> drags;
};

// A board over scene scripts written to scratch assets. The constructor writes the scripts but
// makes no board, so a test can still replace a script or switch debug mode on before Build() or
// Start().
struct SceneWorld : ::testing::Test, board_test::board_stage {
    SceneWorld() {
        board_window_links::set(&links);
        cursor_manager::get().set_cursor(cursor_manager::kSystemPointer);
        mouse_state::get().reset();
        assets.Write("scenes/groups.lua",
                     "levels = { house = { 'hall', 'garden' }, caves = { 'cave', 'pit' } }\n");
        // Of these four entries two are meant to fail: the second has an unknown kind and the
        // third repeats the name of the first. The lamp after them shows that the walk goes on.
        assets.Write("scenes/hall/scene.lua",
                     "level = { { kind = 'dummy', name = 'door', active = true },"
                     " { kind = 'bogus', name = 'ghost' },"
                     " { kind = 'dummy', name = 'door', free_text = 'second' },"
                     " { kind = 'dummy', name = 'lamp' }, " +
                         Hooks("hall") + " }\n");
        // The same object name in three scenes, so a lookup that ignored the scene would find the
        // wrong one.
        for (const char* name : {"garden", "cave", "pit"}) {
            assets.Write(std::string("scenes/") + name + "/scene.lua",
                         "level = { { kind = 'dummy', name = 'thing' }, " + Hooks(name) + " }\n");
        }
        assets.Write("scenes/items/scene.lua", "level = { { kind = 'item', name = 'key' } }\n");
    }
    ~SceneWorld() override {
        // The board goes first, while the links are still registered, so that anything its
        // teardown tells them still has a receiver. The settings reset below outlive the fixture
        // and would otherwise leak into the next test.
        game.reset();
        board_window_links::set(nullptr);
        profiles::clear();
        debug_mode_set(false);
        game_frame_time_set(0);
        mouse_state::get().reset();
    }

    // Sets up the board without a session, for tests that follow the loading step by step or start
    // it in their own way.
    void Build() {
        game = std::make_unique<game_board>();
        game->ui_layer = &layer;
        game->setup("game", "lv");
    }
    // A fresh start in the level, stepped until its first scene is entered and play runs.
    void Start(const char* level) {
        Build();
        game->start_session(level, false, false, false);
        // The limit turns a load that does not finish into a failed test instead of a hang. A
        // level of two scenes needs five updates: one to make the scenes and two for each of them.
        for (int frame = 0; frame < 10 && game->pers_status != pers_manager::kLoadDone; ++frame) {
            game->update();
        }
        // The request is carried out by the update that follows it.
        game->states.request_state(state_manager::kTopLevel, board::kStateGame, false, 0);
        game->update();
    }
    // Reading also empties the record, so each call gives what the hooks said since the one
    // before; a bare Said() throws away the start's entries.
    std::string Said() { return board_test::take_said(*script); }
    bool Logged(const std::string& line) const { return journal.logged(line); }
    // One frame as the game window runs it.
    void Frame() {
        game->update();
        game->pre_draw();
        game->draw();
    }

    menu_links links;
    std::unique_ptr<game_board> game;
};

TEST_F(SceneWorld, ALevelLoadsItsScenesStepByStepFromTheirScripts) {
    Build();
    game->start_session("house", false, false, false);
    // The names are known as soon as the session starts, before an update has made a scene.
    EXPECT_EQ(game->scenes_module.scene_names, (std::vector<TString>{"hall", "garden"}));
    EXPECT_TRUE(game->progress_bar.visible);
    game->update();  // every scene made
    EXPECT_EQ(game->pers_status, pers_manager::kBusy);
    ASSERT_NE(game->find_scene("hall"), nullptr);
    ASSERT_NE(game->find_scene("garden"), nullptr);
    // Making the scenes runs none of their hooks; on_load comes later, once a scene's objects are
    // restored.
    EXPECT_EQ(Said(), "");
    game->update();  // the hall's script and stored changes read
    game->update();  // its objects restored, the hall started
    EXPECT_EQ(game->pers_status, pers_manager::kBusy);
    // One of the two scenes is done, so the bar stands at 1 / 2.
    EXPECT_FLOAT_EQ(game->progress_bar.progress, 0.5f);
    EXPECT_EQ(Said(), "load hall;");
    game->update();  // the garden's script
    game->update();  // the garden restored, then the task enters the level's first scene
    EXPECT_EQ(game->pers_status, pers_manager::kLoadDone);
    EXPECT_EQ(Said(), "load garden;enter hall;");
    EXPECT_STREQ(game->current_scene_name().CStr(), "hall");
    EXPECT_TRUE(Logged("mod_scenes: Loading hall"));
    EXPECT_TRUE(Logged("mod_scenes: Loading house lv"));

    // The unknown kind and the second "door" are left out, the first door keeps the name.
    scene* hall = game->find_scene("hall");
    ASSERT_EQ(hall->objects.size(), 2u);
    EXPECT_TRUE(Logged("board: Scene hall, entry 2: unknown kind \"bogus\", skipped"));
    EXPECT_TRUE(Logged("board: Scene hall: a second object named door is left out"));
    entity* door = object_map_find(&game->registry, hall, "door");
    // The name must lead to the object of the first entry. Its empty free_text confirms that,
    // since the entry left out carried 'second'.
    ASSERT_EQ(door, hall->objects[0].get());
    EXPECT_TRUE(static_cast<object*>(door)->free_text.IsEmpty());
    // The lamp read the fourth entry; each object holds its own saved values.
    EXPECT_STREQ(hall->objects[1]->name.CStr(), "lamp");
    EXPECT_NE(hall->objects[1]->saved_node, nullptr);
    // Distinct nodes matter because a skipped entry shifts the objects against the script's
    // entries: the lamp is object 1 but entry 4.
    EXPECT_NE(hall->objects[1]->saved_node, hall->objects[0]->saved_node);
    EXPECT_TRUE(hall->objects[0]->clickable);  // init ran
}

TEST_F(SceneWorld, NamesResolveThroughTheObjectsOwnMatching) {
    Start("house");
    scene* hall = game->find_scene("hall");
    scene* garden = game->find_scene("garden");
    // The garden's "thing" is not the hall's; the item is found from any scene.
    EXPECT_EQ(object_map_find(&game->registry, hall, "thing"), nullptr);
    EXPECT_EQ(object_map_find(&game->registry, garden, "thing"), garden->objects[0].get());
    // The key comes from the items scene, which is no part of the house; both scenes must get the
    // same object.
    entity* key = object_map_find(&game->registry, hall, "key");
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key, object_map_find(&game->registry, garden, "key"));
    EXPECT_EQ(key->type_tag, "item");
    // A removal matches by scene as a lookup does: asked for the hall, it must leave the garden's
    // entry in place, and only the removal for the garden takes it out.
    game->registry.remove(hall, "thing");  // the garden's entry does not answer for the hall
    EXPECT_NE(object_map_find(&game->registry, garden, "thing"), nullptr);
    game->registry.remove(garden, "thing");
    EXPECT_EQ(object_map_find(&game->registry, garden, "thing"), nullptr);
}

TEST_F(SceneWorld, TargetsOutsideTheScenesAndLevelsAreRefused) {
    Start("house");
    // Kept to show that a refused target asks for no change of state either.
    const int before = game->states.last_requested_get();
    // The bad targets climb out of the scenes folder, start at a root or a drive, name something
    // unknown, hide a climb behind a good first name, or are empty.
    for (const char* target : {"../x", "/etc", "c:x", "hall/..", "nowhere", "hall ../x", ""}) {
        lines.clear();
        game->request_scene_change(target, false, false, false);
        EXPECT_FALSE(game->flags.scene_change_pending) << target;
        EXPECT_EQ(game->states.last_requested_get(), before) << target;
        EXPECT_TRUE(Logged(std::string("board: Scene change to \"") + target +
                           "\" refused: no such scene or level"))
            << target;
    }
    for (const char* target : {"garden", "caves", "cave pit"}) {
        // No update runs between the requests, so the flag of an accepted target would stay set
        // and let the next one pass unearned.
        game->flags.scene_change_pending = false;
        game->request_scene_change(target, false, false, false);
        EXPECT_TRUE(game->flags.scene_change_pending) << target;
    }
    EXPECT_FALSE(scene_name_safe(".."));
    EXPECT_TRUE(game->scenes_module.scene_script_path("../x").IsEmpty());
    // A session asked for by name (the first scene of a run) loads no climbing name either.
    game->start_session("../x pit", false, false, true);
    // The two names of the request are judged one by one: the climbing one is dropped and the pit
    // beside it is still made.
    EXPECT_EQ(game->find_scene("../x"), nullptr);
    EXPECT_NE(game->find_scene("pit"), nullptr);
}

TEST_F(SceneWorld, MoveWithinTheLevelLeavesInTheFullFrameAndEntersInTheNext) {
    Start("house");
    Said();
    game_frame_time_set(0.1f);
    script->DoLuaString("move('garden')");
    // Collected over all the frames, because a move within the level must not set the persistence
    // manager to work, not even for a frame.
    bool loaded_meanwhile = false;
    int exit_frame = -1;
    // Stops at the first frame in which a hook spoke. That must be the exit alone, with the
    // curtain visible and no longer fading, so the player does not see the scene vanish.
    for (int frame = 0; frame < 30 && exit_frame < 0; ++frame) {
        Frame();
        loaded_meanwhile = loaded_meanwhile || game->pers_status != pers_manager::kIdle;
        const std::string said = Said();
        if (!said.empty()) {
            EXPECT_EQ(said, "exit hall;");
            EXPECT_TRUE(game->transition_curtain.is_visible());
            EXPECT_FALSE(game->transition_curtain.is_fading());
            exit_frame = frame;
        }
    }
    // Still -1 if no hook spoke within the 30 frames.
    ASSERT_GE(exit_frame, 0);
    Frame();
    EXPECT_EQ(Said(), "enter garden;");
    EXPECT_TRUE(Logged("board: Going to scene garden (executing on_enter)"));
    // Twenty frames of 0.1 s give two seconds, in which the curtain can go and the state return to
    // "game".
    for (int frame = 0; frame < 20; ++frame) {
        Frame();
        loaded_meanwhile = loaded_meanwhile || game->pers_status != pers_manager::kIdle;
    }
    EXPECT_FALSE(loaded_meanwhile);
    EXPECT_STREQ(game->states.top_state()->name, "game");
    // The scene left behind stays in memory, since it belongs to the level still being played.
    EXPECT_NE(game->find_scene("hall"), nullptr);
}

TEST_F(SceneWorld, AJumpDropsTheOldLevelAndEntersTheNewOnesFirstScene) {
    Start("house");
    Said();
    game_frame_time_set(0.1f);
    script->DoLuaString("jump('caves')");
    bool bar_during_load = false;
    // Runs until the new scene is the current one, with a limit of 40 frames in case the jump
    // stalls.
    for (int frame = 0; frame < 40 && game->current_scene_name() != "cave"; ++frame) {
        Frame();
        // Both must hold in the same frame: the bar has to be seen while loading is under way, not
        // merely before or after it.
        bar_during_load = bar_during_load || (game->pers.loading && game->progress_bar.visible);
    }
    EXPECT_TRUE(Logged("board: Deleting scene hall."));
    EXPECT_TRUE(Logged("board: Deleting scene garden."));
    EXPECT_EQ(game->find_scene("hall"), nullptr);
    EXPECT_TRUE(bar_during_load);
    EXPECT_FLOAT_EQ(game->progress_bar.progress, 0.5f);  // the bar moved after the first scene
    // The one string proves the whole order: the old scene is left first, both scenes of the new
    // level are loaded, and only then is its first scene entered.
    EXPECT_EQ(Said(), "exit hall;load cave;load pit;enter cave;");
    EXPECT_TRUE(Logged("board: Going to scene cave (executing on_enter)"));
    EXPECT_TRUE(Logged("mod_scenes: Loading caves lv"));
    EXPECT_STREQ(game->music.area.CStr(), "caves");  // the music follows the new level
    for (int frame = 0; frame < 20; ++frame) {
        Frame();
    }
    EXPECT_STREQ(game->states.top_state()->name, "game");
}

TEST_F(SceneWorld, ADiscardingJumpDropsTheLevelWithoutSaving) {
    Start("house");
    game_frame_time_set(0.1f);
    // The same road as the jump above, but asked for with the discarding flags; saving is
    // therefore looked for after each frame.
    script->DoLuaString("goto_scene('caves', true, true)");
    bool saved = false;
    for (int frame = 0; frame < 40 && game->current_scene_name() != "cave"; ++frame) {
        Frame();
        saved = saved || game->pers.saving;
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(game->find_scene("hall"), nullptr);
    EXPECT_STREQ(game->current_scene_name().CStr(), "cave");
}

TEST_F(SceneWorld, ADroppedItemIsUsedOnTheObjectUnderThePointerAndALetGoOneGoesBack) {
    Start("house");
    scene* hall = game->find_scene("hall");
    auto made = std::make_unique<drop_object>();
    made->name = "chest";
    made->active = true;
    made->pos_set(300, 300);
    made->size_set(100, 100);
    // The scene takes ownership, and the plain pointer it returns is the same object, so the cast
    // back is valid. It dangles once the scene is deleted.
    drop_object* chest = static_cast<drop_object*>(hall->add_object(std::move(made)));
    // An object added by hand missed the load walk, so it is initialised here, and the hall is put
    // on the layer so that the layer can find the chest under the pointer.
    chest->init();
    hall->enter_layer();
    ent_scene& area = game->scene_entity;
    obj_item item;
    item.name = "coin";
    item.scale_xy_set(0.5f, 0.5f);

    // Nothing under the pointer: the item goes back to the inventory and "game" is asked for.
    mouse_state::get().move(900, 700);
    // The layer works out what lies under the pointer in its update, so it has to run after the
    // move and before the drop.
    layer.update();
    // The area takes positions relative to itself, hence the subtraction; the sum with its own
    // position is the screen point again.
    EXPECT_FALSE(area.drag_end(&item, 900 - area.x, 700 - area.y));
    // Dragging is requested first, so that finding "game" as the last request shows drag_leave
    // asked for it.
    game->states.request_state(state_manager::kTopLevel, board::kStateDragging, false, 0);
    area.drag_leave(&item);
    EXPECT_EQ(game->inventory->index_of(&item), 0);
    EXPECT_EQ(game->states.last_requested_get(), board::kStateGame);
    area.drag_end_return(&item, false, true);
    // The item was shrunk to 0.5 for the drag; its return brings it back to full size.
    EXPECT_FLOAT_EQ(item.scale_x, 1);

    // Over the chest the drop is the chest's item use, and the press clicks nothing else.
    mouse_state::get().move(300, 300);
    mouse_state::get().left_press(300, 300);
    layer.update();
    mouse_state::get().left_press(300, 300);
    EXPECT_TRUE(area.drag_end(&item, 300 - area.x, 300 - area.y));
    EXPECT_EQ(chest->used, &item);
    EXPECT_FALSE(mouse_state::get().buttons[mouse_state::kLeft].fresh);

    // Drags begin only on the scene's draggables, the objects add_drag_on named, with absolute
    // positions.
    float gx = 0, gy = 0;
    // The chest lies under this point but has not been named as draggable yet, so no drag begins.
    EXPECT_EQ(area.drag_begin(300 - area.x, 300 - area.y, gx, gy), nullptr);
    script->DoLuaString("add_drag_on('chest') add_drag_on('thing') add_drag_on('nothing')");
    // 'thing' belongs to the garden and 'nothing' to no scene, so the chest alone is taken up.
    EXPECT_EQ(hall->draggables(), std::vector<object*>{chest});
    EXPECT_EQ(area.drag_begin(300 - area.x, 300 - area.y, gx, gy), chest);
    EXPECT_FLOAT_EQ(chest->begun_x, 300);
    EXPECT_EQ(area.drag_target, chest);
    game->flags.game_active = false;
    EXPECT_EQ(area.drag_begin(300 - area.x, 300 - area.y, gx, gy), nullptr);
    game->flags.game_active = true;

    // The scene's deletion takes the draggable the drag began on along.
    game->delete_scene("hall");
    // Both pointers lead into the deleted scene and would dangle if they were not cleared with it.
    EXPECT_EQ(area.drag_target, nullptr);
    EXPECT_EQ(area.shown_scene, nullptr);
}

TEST_F(SceneWorld, ASimpleDragBehindTheClickGateFindsItsTargetButIsNotTold) {
    Start("house");
    scene* hall = game->find_scene("hall");
    auto made = std::make_unique<drop_object>();
    made->name = "lever";
    made->active = true;
    made->pos_set(500, 500);
    made->size_set(60, 60);
    drop_object* lever = static_cast<drop_object*>(hall->add_object(std::move(made)));
    // With the gate closed the press and the first move are still followed, which finds the
    // target, but the lever hears nothing.
    game->click_gate().allow_click(false);
    mouse_state& mouse = mouse_state::get();
    mouse.move(500, 500);
    mouse.left_press(500, 500);
    hall->pointer_step();
    mouse.move(520, 500);
    hall->pointer_step();
    EXPECT_EQ(hall->simple_drag_target, lever);
    EXPECT_TRUE(lever->drags.empty());
    game->click_gate().allow_click(true);
    mouse.move(530, 500);
    hall->pointer_step();
    mouse.left_release();
    hall->pointer_step();
    // The distance counts from the press and not from the last step: 530 - 500 is 30, where the
    // step from 520 would give 10. The release reports the same 30 as finished, which the lever
    // records as -30.
    EXPECT_EQ(lever->drags, (std::vector<float>{30, -30}));
    EXPECT_EQ(hall->simple_drag_target, nullptr);
}

TEST_F(SceneWorld, TheLoadingBarGrowsFromTheFullBarsLeftEdge) {
    loader bar;
    bar.bar.size_set(400, 24);
    // The full bar is 400 wide and centred on 512, so its left edge is at 312. At progress 0
    // nothing is shown and the centre sits on that edge.
    bar.layout(0);
    EXPECT_FLOAT_EQ(bar.bar.x, 512 - 200);
    EXPECT_EQ(bar.bar.crop_x2, 0);
    bar.layout(1);
    EXPECT_FLOAT_EQ(bar.bar.x, 512);
    EXPECT_EQ(bar.bar.crop_x2, 400);
    EXPECT_EQ(bar.bar.crop_y2, 24);
    // A quarter shows 100 of the 400, so the centre moves to 362; taking off half the shown width
    // gives 312 again.
    bar.layout(0.25f);
    // The shown quarter's centre lies a quarter-bar's half right of the left edge.
    EXPECT_FLOAT_EQ(bar.bar.x - bar.bar.crop_x2 / 2.0f, 512 - 200);
    bar.set_progress(2);  // not drawing: only placed, clamped
    EXPECT_FLOAT_EQ(bar.progress, 1);
    EXPECT_EQ(bar.draws, 0);
}

TEST_F(SceneWorld, CurtainsFadeAsTheirSettingsSay) {
    screen_fader curtain;
    curtain.fading_enabled = true;
    curtain.load_textures();
    game_frame_time_set(0.1f);
    // A value above 1 is not cut to 1 but replaced by 0.9, while 1 itself is accepted just below.
    curtain.set_max_alpha(1.5f);
    EXPECT_FLOAT_EQ(curtain.pending_max_alpha, 0.9f);
    curtain.set_max_alpha(1);
    curtain.show(512, 384);
    curtain.update();
    curtain.update();
    EXPECT_GT(curtain.alpha_get(), 0.1f);
    curtain.show(512, 384);  // a second show starts again from nothing
    EXPECT_FLOAT_EQ(curtain.elapsed, 0);
    curtain.update();
    // A single step of 0.1 s from nothing gives 0.2. Had the second show gone on from the first,
    // three steps would have counted and the curtain would be darker.
    EXPECT_NEAR(curtain.alpha_get(), 0.2f, 1e-5);
    curtain.set_time(0);
    curtain.hide();
    curtain.update();  // a zero-length fade ends at once
    EXPECT_FALSE(curtain.is_visible());
    EXPECT_FALSE(curtain.is_fading());
    // A negative time is replaced by the default, unlike zero, which is a valid setting and ends
    // the fade at once.
    curtain.set_time(-1);
    EXPECT_FLOAT_EQ(curtain.fade_time_get(), screen_fader::kDefaultFadeTime);
}

TEST_F(SceneWorld, DebugRunsGiveEachSceneAColumnOfItsObjects) {
    // Debug mode must be on before the start, because the columns are added while the scenes are
    // being made.
    debug_mode_set(true);
    Start("house");
    ASSERT_GE(links.titles.size(), 2u);
    size_t at = 0;
    // The column is searched by title, so the test does not depend on how many others were added
    // before it.
    while (at < links.titles.size() && links.titles[at] != "hall") {
        ++at;
    }
    ASSERT_LT(at, links.titles.size());
    // The links own the callback, so this reference outlives the scene whose objects it lists.
    menu_callback& column = *links.callbacks[at];
    EXPECT_STREQ(column.item_text(0).CStr(), "door");
    EXPECT_STREQ(column.item_text(1).CStr(), "lamp");
    // An empty text past the last object marks the end of the column.
    EXPECT_TRUE(column.item_text(2).IsEmpty());
    column.select(0);
    game->delete_scene("hall");
    EXPECT_EQ(links.removed.back(), "hall");
}

TEST_F(SceneWorld, ASceneWhoseScriptFailsLoadsEmptyAndNobodyIsPutInIt) {
    // Overwrites the fixture's good script with an unclosed table before the board exists, so the
    // load meets the broken one.
    assets.Write("scenes/pit/scene.lua", "level = { oops\n");
    Build();
    // Asks for a scene by its own name and not for a level, so the pit is the only scene that
    // could be entered.
    game->start_session("pit", false, false, false);
    for (int frame = 0; frame < 10 && game->pers_status != pers_manager::kLoadDone; ++frame) {
        game->update();
    }
    scene* pit = game->find_scene("pit");
    // The scene is made although its script fails; it merely has no objects.
    ASSERT_NE(pit, nullptr);
    EXPECT_TRUE(pit->objects.empty());
    EXPECT_TRUE(
        Logged("mod_scenes: Scene script scenes/pit/scene.lua did not run; the scene "
               "loads empty"));
    // Nobody is put in it: with no other scene and no other level, the player is in none.
    EXPECT_TRUE(Logged("board: No first scene to enter"));
    EXPECT_TRUE(game->current_scene_name().IsEmpty());
}

}  // namespace

// The interactive scene objects on a board with real Lua, drawn on the recording device:
// presentations (their table names, moving and restarting), usable objects (the veto table,
// the default refusal and its save round trip), doors, draggables, buttons, grids (cell edges,
// pairs, painting, alignment, giving back, bad slot numbers) and item givers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "game/flow/board.h"
#include "game/flow/inventory_manager.h"
#include "game/flow/scene.h"
#include "game/model/datatype.h"
#include "game/model/frame_time.h"
#include "game/model/path_helper.h"
#include "game/model/var_bind_callback_table.h"
#include "game/objects/message_mngr_realm.h"
#include "game/objects/msg_registry.h"
#include "game/objects/object_kinds_2d.h"
#include "tests/game/model/recorded_frame.h"

namespace {

using KS50::TString;
using Strings = std::vector<std::string>;

// A board over the test's script with the generic messages, one scene on show and objects
// made from Lua tables as a scene file makes them.
class Interactive : public game_test::recorded_frame {
protected:
    void SetUp() override {
        recorded_frame::SetUp();
        Picture("dot.png", 20, 10);
        Picture("tray.png", 400, 100);
        path_helper::init();
        path_helper::folder_set(path_helper::folder_add(), "user:");
        game = std::make_unique<board_2d>();
        game->setup(script, std::make_unique<message_mngr_realm>(&game->registry));
        messages.register_messages(*game->messages());
        register_entity_kind_parents(*game->messages());
        register_object_kind_parents(*game->messages());
        game->messages()->realm_check = false;
        game->states.process_requests();
        annex = game->create_scene("annex");
        game->create_scene("hall");
        game->set_current_scene(annex, true);
        script.DoLuaString("said = ''");
        game_frame_time_set(0);
    }
    void TearDown() override {
        // The items leave the bar and the registry while the board is whole.
        game->inventory->finish_flights();
        game->inventory->clear();
        items.clear();
        game.reset();
        game_frame_time_set(0);
        recorded_frame::TearDown();
    }

    // The object made from the table `chunk` (a Lua expression) in the annex, bound and
    // initialised; `saved` receives its saved-state tree when given.
    template <typename Kind>
    Kind& Make(const std::string& chunk, dt_table* saved = nullptr,
               const std::string& override_chunk = "") {
        script.DoLuaString(
            ("t = " + chunk + " o = " + (override_chunk.empty() ? "nil" : override_chunk)).c_str());
        std::unique_ptr<KS50::TLuaTable> table = script.GetGlobalTable("t");
        std::unique_ptr<KS50::TLuaTable> over = script.GetGlobalTable("o");
        auto made = std::make_unique<Kind>();
        made->name = table->GetString("name", TString());
        Kind* raw = made.get();
        EXPECT_NE(annex->add_object(std::move(made)), nullptr) << chunk;
        var_bind_callback_table binder;
        binder.current = table.get();
        binder.override_table = over.get();
        binder.override_on = over != nullptr;
        binder.node = saved;
        raw->declare_properties(binder);
        raw->init();
        return *raw;
    }
    // An inventory item of the board, found by name from every scene.
    obj_item& Item(const char* item_name, int uses = 1, bool unique = false) {
        items.push_back(std::make_unique<obj_item>());
        obj_item& made = *items.back();
        made.name = item_name;
        made.owner_board = game.get();
        made.registry = &game->registry;
        made.uses = made.current_uses = uses;
        made.unique = unique;
        game->registry.add(nullptr, &made);
        return made;
    }
    std::string Said() {
        const std::string said = script.GetGlobalString("said").CStr();
        script.DoLuaString("said = ''");
        return said;
    }
    TString Send(const char* message, const char* target, const char* arguments) {
        script.DoLuaString((std::string("args = ") + arguments).c_str());
        return game->messages()->send(message, target, *script.GetGlobalTable("args"));
    }
    // The centre x of the pictures drawn by the function.
    std::vector<float> DrawnCentres(const std::function<void()>& draw) {
        Drawn(draw);
        std::vector<float> out;
        for (const auto& call : device_.draws) {
            float low = 1e9f, high = -1e9f;
            for (const auto& [px, py] : Points(call)) {
                low = std::min(low, px);
                high = std::max(high, px);
            }
            out.push_back((low + high) / 2);
        }
        return out;
    }

    KS50::TScript script;
    msg_registry messages;
    std::unique_ptr<board_2d> game;
    scene* annex = nullptr;
    std::vector<std::unique_ptr<obj_item>> items;
};

// --- Presentations ----------------------------------------------------------------------------

// One picture that goes from x = 10 to x = 30 over ten seconds.
std::string Track() {
    return "{{gfx = 'user:dot.png', show = {{0, 10}},"
           " params = {{t = 0, x = 10, y = 0, a = 1, sx = 1, sy = 1},"
           "           {t = 10, x = 30, y = 0, a = 1, sx = 1, sy = 1}}}}";
}

TEST_F(Interactive, APresentationFindsItsTableByTheFileNameElseTheFallback) {
    std::filesystem::create_directories(UserPath("pres"));
    // Each file also leaves a fallback table with the picture at x = 500: it is used only when
    // the file's own table is missing.
    const std::string fallback =
        "presentation_obj = {{gfx = 'user:dot.png', show = {{0, 10}},"
        " params = {{t = 0, x = 500, a = 1, sx = 1, sy = 1}}}}\n";
    WriteUserFile("pres/a.lua", "_G['pres/a'] = " + Track() + "\n" + fallback);
    WriteUserFile("pres/b", "_G['pres/b'] = " + Track() + "\n" + fallback);
    WriteUserFile("pres/c.lua", fallback);
    WriteUserFile("pres/d.lua", "something = 1\n");
    struct Case {
        const char* file;
        float x;  // where the picture is drawn after the first frame; 0: nothing drawn
    } cases[] = {{"pres/a.lua", 110}, {"pres/b", 110}, {"pres/c.lua", 600}, {"pres/d.lua", 0}};
    int n = 0;
    for (const Case& c : cases) {
        obj_presentation_2d& shown =
            Make<obj_presentation_2d>("{name = 'show" + std::to_string(++n) +
                                      "', active = true, x_rational = 100, y_rational = 50,"
                                      " conf_file = '" +
                                      c.file + "'}");
        EXPECT_FALSE(shown.clickable) << c.file;
        shown.draw();  // the first frame decides visibility
        shown.update();
        const std::vector<float> centres = DrawnCentres([&] { shown.draw(); });
        if (c.x == 0) {
            EXPECT_EQ(shown.timeline, nullptr) << c.file;
            EXPECT_TRUE(centres.empty()) << c.file;
            continue;
        }
        ASSERT_EQ(centres.size(), 1u) << c.file;
        EXPECT_NEAR(centres[0], c.x, 0.5) << c.file;
    }
    EXPECT_EQ(obj_presentation::table_name("pres/a.lua.lua"), "pres/a");
    EXPECT_EQ(Logged("presentation: No presentation table in pres/d.lua: neither pres/d nor "
                     "presentation_obj"),
              1);
}

TEST_F(Interactive, APresentationMovesWithTheObjectAndRestartsAtEachActivation) {
    WriteUserFile("show.lua", "show = " + Track() + "\n");
    obj_presentation_2d& shown = Make<obj_presentation_2d>(
        "{name = 'show', active = true, x_rational = 100, y_rational = 50,"
        " conf_file = 'show.lua'}");
    ASSERT_NE(shown.timeline, nullptr);
    shown.draw();
    game_frame_time_set(0.3f);  // the longest frame the game allows
    for (int i = 0; i < 10; ++i) {
        shown.update();
    }
    EXPECT_NEAR(shown.timeline->time, 3, 1e-4);
    shown.pos_set(200, 80);
    game_frame_time_set(0);
    shown.update();
    std::vector<float> centres = DrawnCentres([&] { shown.draw(); });
    ASSERT_EQ(centres.size(), 1u);
    EXPECT_NEAR(centres[0], 200 + 16, 0.5);  // 10 + 2 x 3 seconds from the new place

    shown.active_set(false);
    shown.active_set(true);
    EXPECT_EQ(shown.timeline->time, 0);
    shown.update();
    centres = DrawnCentres([&] { shown.draw(); });
    ASSERT_EQ(centres.size(), 1u);
    EXPECT_NEAR(centres[0], 200 + 10, 0.5);
    EXPECT_FALSE(shown.clickable);
}

// --- Usable objects ---------------------------------------------------------------------------

// The altar takes the gem and the amber; its hook vetoes as the global `veto` says and
// reports the item it was used by.
constexpr const char* kAltar =
    "{name = 'altar', active = true, used_by_objlst = 'gem amber', activates_obj = 'glow',"
    " default_reject_text_str_id = 'altar_no',"
    " rejects = {{item_name = 'coin', text_str_id = 'altar_coin'}},"
    " on_use_fnc = function()"
    "   said = said .. msg_send('usable_used_by?', '', {}) .. ';'"
    "   if veto == 'reject' or veto == 'silent' then"
    "     msg_send('usable_allow_use', whoami(), {allow = false})"
    "   end"
    "   if veto == 'silent' then msg_send('usable_reject', '', {reject = false}) end"
    "   if veto == 'stay' then msg_send('usable_no_deactivate', '', {}) end"
    " end}";

TEST_F(Interactive, AUsableTakesWhatItsHookLeavesAcceptedAndRefusesTheRest) {
    struct Case {
        const char* what;
        const char* item;
        int uses;
        const char* veto;
        bool result;
        int uses_after;
        const char* said;
        const char* shown;  // the description box's text
        bool active_after;
        bool glow;
    } cases[] = {
        {"accepted", "gem", 1, "", true, 0, "gem;", "", false, true},
        {"accepted, kept active", "amber", 2, "stay", true, 1, "amber;", "", true, true},
        {"vetoed with the refusal", "gem", 1, "reject", false, 1, "gem;", "altar_no", true, false},
        {"vetoed silently", "gem", 1, "silent", true, 1, "gem;", "", true, false},
        {"no use left", "gem", 0, "", false, 0, "", "altar_no", true, false},
        {"not listed, named by a refusal", "coin", 1, "", false, 1, "", "altar_coin", true, false},
        {"not listed, refused by default", "key", 1, "", false, 1, "", "altar_no", true, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::string suffix = std::to_string(++n);
        game->hide_description();
        object& glow = Make<object>("{name = 'glow'}");
        obj_item& item = Item(c.item);
        item.current_uses = c.uses;
        obj_usable_2d& altar = Make<obj_usable_2d>(kAltar);
        script.DoLuaString((std::string("veto = '") + c.veto + "'").c_str());
        EXPECT_EQ(altar.item_use(&item, 30, 40), c.result) << c.what;
        EXPECT_EQ(item.current_uses, c.uses_after) << c.what;
        EXPECT_EQ(Said(), c.said) << c.what;
        EXPECT_EQ(game->description, c.shown) << c.what;
        EXPECT_EQ(altar.active, c.active_after) << c.what;
        EXPECT_EQ(glow.active, c.glow) << c.what;
        if (c.said[0] != '\0') {
            EXPECT_EQ(altar.click_x, 30) << c.what;
        }
        // The next case makes its own altar, glow and item.
        annex->objects.clear();
        game->registry.remove_object(&item);
        items.clear();
    }
    // A usable that names no item takes anything with a use left.
    obj_usable_2d& shelf = Make<obj_usable_2d>("{name = 'shelf', active = true}");
    obj_item& rope = Item("rope", 2);
    EXPECT_TRUE(shelf.item_use(&rope, 0, 0));
    EXPECT_EQ(rope.current_uses, 1);
    EXPECT_EQ(game->last_requested_state(), board::kStateGame);
}

TEST_F(Interactive, AUseSoundIsTheScenesAndGoesWithTheUsable) {
    auto listed = [this] { return game->sounds_module.sounds.size(); };
    // The board's default and "none" add nothing of the use sound's to the scene's list.
    Make<obj_usable_2d>("{name = 'plain', active = true}");
    const size_t before = listed();
    Make<obj_usable_2d>("{name = 'mute', active = true, use_sound = 'none'}");
    EXPECT_EQ(listed(), before);
    Make<obj_usable_2d>("{name = 'bell', active = true, use_sound = 'sounds/ring.ogg'}");
    ASSERT_EQ(listed(), before + 1);
    EXPECT_EQ(game->sounds_module.sounds.back().first, annex);  // stopped with the scene
    annex->objects.clear();
    EXPECT_EQ(listed(), before);
}

TEST_F(Interactive, ATooltipFollowsWhatTheSceneSaysOfItsObject) {
    game->messages()->add(&game->tooltip_set_message);  // the 2-D board's own message
    obj_sprite_2d& lamp =
        Make<obj_sprite_2d>("{name = 'lamp', active = true, tooltip_str_id = 'lamp_empty_tip'}");
    EXPECT_EQ(lamp.tooltip_get(), "lamp_empty_tip");  // no string table: the label itself
    Send("tooltip_set", "lamp", "{id = 'lamp_lit_tip'}");
    EXPECT_EQ(lamp.tooltip_get(), "lamp_lit_tip");
    Send("tooltip_set", "lamp", "{id = ''}");
    EXPECT_EQ(lamp.tooltip_get(), "");
}

std::vector<std::string> RejectNames(const object& o) {
    std::vector<std::string> names;
    for (const auto& entry : o.rejects) {
        names.emplace_back(entry->item_name.CStr());
    }
    return names;
}

TEST_F(Interactive, TheDefaultRefusalIsAppendedOnceAndNeverSaved) {
    dt_table saved;
    obj_usable_2d& altar = Make<obj_usable_2d>(kAltar, &saved);
    EXPECT_EQ(RejectNames(altar), (Strings{"coin", "*"}));
    altar.active_set(false);
    altar.rejects[0]->item_name = "amber";
    std::string text;
    saved.append(text, 0, true);
    EXPECT_NE(text.find("amber"), std::string::npos) << text;
    EXPECT_EQ(text.find("\"*\""), std::string::npos) << text;

    // Loaded back over the scene file's table, then declared and started once more.
    annex->objects.clear();
    obj_usable_2d& again = Make<obj_usable_2d>(kAltar, nullptr, text);
    EXPECT_EQ(RejectNames(again), (Strings{"amber", "*"}));
    EXPECT_FALSE(again.active);
    var_bind_callback_table binder;
    script.DoLuaString((std::string("t = ") + kAltar).c_str());
    std::unique_ptr<KS50::TLuaTable> table = script.GetGlobalTable("t");
    binder.current = table.get();
    again.declare_properties(binder);
    again.init();
    EXPECT_EQ(RejectNames(again), (Strings{"coin", "*"}));
    EXPECT_EQ(again.rejects[1]->text, "altar_no");
    obj_item& key = Item("key");
    EXPECT_FALSE(again.item_use(&key, 0, 0));
    EXPECT_EQ(game->description, "altar_no");
}

// --- Doors, draggables, buttons ---------------------------------------------------------------

TEST_F(Interactive, ADoorAsksForItsSceneWithItsFlags) {
    struct Case {
        const char* chunk;
        const char* next;
        bool unload, discard;
    } cases[] = {
        {"{name = 'door1', scene = 'hall'}", "hall", false, false},
        {"{name = 'door2', scene = 'hall', free_current = true}", "hall", true, false},
        {"{name = 'door3', scene = 'hall', free_current = true, discard_current = true}", "hall",
         true, true},
    };
    for (const Case& c : cases) {
        game->flags = board::flow_flags{};
        obj_door_2d& door = Make<obj_door_2d>(c.chunk);
        door.click(0, 0);
        EXPECT_EQ(game->flags.next_scene, c.next) << c.chunk;
        EXPECT_EQ(game->flags.next_scene_unload, c.unload) << c.chunk;
        EXPECT_EQ(game->flags.next_scene_discard, c.discard) << c.chunk;
        EXPECT_EQ(game->last_requested_state(), board::kStateEnd) << c.chunk;
    }
    // An empty scene goes to the board as it is, which refuses it.
    game->flags = board::flow_flags{};
    Make<obj_door_2d>("{name = 'nowhere', free_current = true}").click(0, 0);
    EXPECT_FALSE(game->flags.scene_change_pending);
    EXPECT_EQ(Logged("board: Scene change to \"\" refused: no such scene or level"), 1);
    EXPECT_TRUE(Make<obj_door_2d>("{name = 'plain'}").scene.IsEmpty());
}

// The draggable's hooks report what they learn in `said` and answer as the globals say.
constexpr const char* kDraggable =
    "{name = 'lever', active = true,"
    " on_drag_begin_fnc = function()"
    "   local i = {} msg_send('on_drag_begin_info', '', {info = i})"
    "   said = said .. 'begin ' .. i.x .. ' ' .. i.y .. ';'"
    "   if answer then msg_send('on_drag_begin_return_obj', '', {obj = answer}) end"
    " end,"
    " on_drag_end_fnc = function()"
    "   local i = {} msg_send('on_drag_end_info', '', {info = i})"
    "   said = said .. 'end ' .. (i.obj or '-') .. ' ' .. i.x .. ';'"
    "   msg_send('on_drag_end_return_obj', '', {obj = take})"
    " end,"
    " on_drag_leave_fnc = function()"
    "   local i = {} msg_send('on_drag_leave_info', '', {info = i})"
    "   said = said .. 'leave ' .. i.obj .. ' ' .. tostring(i.wanted) .. ' ' .."
    "          tostring(i.diff_ent) .. ';'"
    " end}";

TEST_F(Interactive, ADraggableDragsWhatItsHookNamesAndNothingWithoutAnAnswer) {
    obj_draggable& lever = Make<obj_draggable>(kDraggable);
    object& knob = Make<object>("{name = 'knob'}");
    float dx = 7;
    float dy = 7;
    EXPECT_EQ(lever.drag_begin(12, 34, dx, dy), nullptr);
    EXPECT_EQ(dx, 0);
    EXPECT_EQ(dy, 0);
    EXPECT_EQ(Said(), "begin 12 34;");

    script.DoLuaString("answer = 'knob' take = false");
    EXPECT_EQ(lever.drag_begin(1, 2, dx, dy), &knob);
    EXPECT_FALSE(lever.drag_end(&knob, 50, 60));
    script.DoLuaString("take = true");
    EXPECT_TRUE(lever.drag_end(&knob, 51, 60));
    lever.drag_end_return(&knob, true, false);
    EXPECT_EQ(Said(), "begin 1 2;end knob 50;end knob 51;leave knob true false;");
}

TEST_F(Interactive, AButtonRunsItsHookWithTheObjectCurrent) {
    obj_button_2d& bell = Make<obj_button_2d>(
        "{name = 'bell', active = true, string_str_id = 'bell_text',"
        " sprites = {{filename = 'user:dot.png', x_rational = 300, y_rational = 200}},"
        " on_button_click_fnc = function() said = said .. whoami() .. ';' end}");
    EXPECT_EQ(bell.owned_button.name, "bell");
    EXPECT_EQ(bell.owned_button.x, 300);
    bell.update();
    EXPECT_TRUE(bell.owned_button.clickable);
    bell.click(0, 0);
    EXPECT_EQ(Said(), "bell;");
    EXPECT_EQ(bell.owned_button.state_get(), button::kStatePress);
    EXPECT_EQ(game->description, "bell_text");
    bell.active_set(false);
    bell.update();
    EXPECT_FALSE(bell.owned_button.clickable);
}

// --- Grids ------------------------------------------------------------------------------------

// Four cells in a row (the first two share their edge at x = 150), the pairs of the gem (the
// hook refuses the pair whose object is named by the global `refuse`, or every pair for
// "all") and the hooks' reports.
constexpr const char* kTray =
    "{name = 'tray', active = true,"
    " slots = {{x_rational = 100, y_rational = 100, dx = 50, dy = 50},"
    "          {x_rational = 150, y_rational = 100, dx = 50, dy = 50},"
    "          {x_rational = 200, y_rational = 100, dx = 50, dy = 50, align = 'left',"
    "           valign = 'bottom'},"
    "          {x_rational = 250, y_rational = 100, dx = 50, dy = 50, align = 'none',"
    "           valign = 'top'}},"
    " on_put_fnc = function()"
    "   local i = {} msg_send('grid_react_get', '', {info = i})"
    "   said = said .. 'put ' .. i.slot .. ' ' .. i.obj .. ' ' .. i.item .. ';'"
    "   if refuse == 'all' or refuse == i.obj then"
    "     msg_send('grid_react_allow', '', {allow_cmd = false})"
    "   end"
    "   if choose then msg_send('grid_react_choose_obj', '', {obj = choose}) end"
    "   if shift then msg_send('grid_react_shift', '', {x = 5, y = 7}) end"
    " end,"
    " on_get_fnc = function()"
    "   local i = {} msg_send('grid_react_get', '', {info = i})"
    "   said = said .. 'get ' .. i.slot .. ' ' .. i.obj .. ';'"
    "   if keep then msg_send('grid_react_allow', '', {allow_cmd = false}) end"
    " end}";

class Grid : public Interactive {
protected:
    void SetUp() override {
        Interactive::SetUp();
        tray = &Make<obj_grid_2d>(kTray);
        for (const char* piece : {"gem_a", "gem_b", "gem_c"}) {
            Make<obj_sprite_2d>(std::string("{name = '") + piece +
                                "', x_rational = 400, y_rational = 400,"
                                " sprites = {{filename = 'user:dot.png', x_rational = 400,"
                                " y_rational = 400}}}");
        }
        Send("grid_add_pair", "tray", "{obj = 'gem_a', item = 'gem'}");
        Send("grid_add_pair", "tray", "{obj = 'gem_b', item = 'gem'}");
        gem = &Item("gem", 4);
    }
    object* Find(const char* object_name) {
        return dynamic_cast<object*>(game->object_find(object_name));
    }

    obj_grid_2d* tray = nullptr;
    obj_item* gem = nullptr;
};

TEST_F(Grid, CellEdgesBelongToTheCellAndTheFirstCellWins) {
    struct Case {
        float x, y;
        const char* slot;
    } cases[] = {{100, 100, "1"}, {150, 120, "1"},    {150.5f, 150, "2"}, {200, 150, "2"},
                 {300, 150, "4"}, {300.5f, 150, "0"}, {99.5f, 120, "0"},  {120, 150.5f, "0"}};
    for (const Case& c : cases) {
        const std::string arguments =
            "{x = " + std::to_string(c.x) + ", y = " + std::to_string(c.y) + "}";
        EXPECT_EQ(Send("grid_slot?", "tray", arguments.c_str()), c.slot) << arguments;
    }
    // A drop on the shared edge fills the first cell.
    EXPECT_TRUE(tray->item_use(gem, 150, 120));
    EXPECT_EQ(Send("grid_obj?", "tray", "{slot = 1}"), "gem_a");
    EXPECT_EQ(Send("grid_obj?", "tray", "{slot = 2}"), "");
    // Taken: the next drop there is refused with the object's refusal.
    EXPECT_FALSE(tray->item_use(gem, 150, 120));
    EXPECT_FALSE(tray->item_use(gem, 500, 500));
    EXPECT_EQ(gem->current_uses, 3);
}

TEST_F(Grid, TheFirstPairTheHookLeavesAllowedIsPut) {
    struct Case {
        const char* refuse;
        const char* choose;
        bool put;
        const char* placed;
        const char* said;
    } cases[] = {
        {"", nullptr, true, "gem_a", "put 1 gem_a gem;"},
        {"gem_a", nullptr, true, "gem_b", "put 1 gem_a gem;put 1 gem_b gem;"},
        {"all", nullptr, false, "", "put 1 gem_a gem;put 1 gem_b gem;"},
        {"", "gem_c", true, "gem_c", "put 1 gem_a gem;"},
        // A chosen object the scene lacks refuses the put and spends nothing.
        {"", "nothing", false, "", "put 1 gem_a gem;"},
    };
    for (const Case& c : cases) {
        script.DoLuaString((std::string("refuse = '") + c.refuse +
                            "' choose = " + (c.choose ? std::string("'") + c.choose + "'" : "nil"))
                               .c_str());
        tray->reset();
        gem->current_uses = 1;
        EXPECT_EQ(tray->put_at(gem, 0), c.put) << c.refuse << c.choose;
        EXPECT_EQ(tray->slots[0]->object.name, c.placed) << c.refuse << c.choose;
        EXPECT_EQ(gem->current_uses, c.put ? 0 : 1) << c.refuse << c.choose;
        EXPECT_EQ(Said(), c.said) << c.refuse << c.choose;
        if (c.put) {
            EXPECT_TRUE(Find(c.placed)->active);
            EXPECT_EQ(Find(c.placed)->x, 125);  // centred in the cell
        }
    }
}

TEST_F(Grid, AlignmentShiftAndPainting) {
    script.DoLuaString("shift = true");
    // Left and bottom: the picture's half size in from the cell's edges, then the shift.
    ASSERT_TRUE(tray->put_at(gem, 2));
    object* a = Find("gem_a");
    EXPECT_EQ(a->x, 200 + 10 + 5);
    EXPECT_EQ(a->y, 150 - 5 + 7);
    // "none" keeps the object's x where it was; "top" puts its top at the cell's.
    script.DoLuaString("refuse = 'gem_a'");
    ASSERT_TRUE(tray->put_at(gem, 3));
    object* b = Find("gem_b");
    EXPECT_EQ(b->x, 400 + 5);
    EXPECT_EQ(b->y, 100 + 5 + 7);

    // Painted: the object stays off, and the grid draws it.
    tray->reset();
    EXPECT_FALSE(a->active);
    script.DoLuaString("shift = nil refuse = nil choose = 'gem_c'");
    Send("grid_paint_set", "tray", "{paint_set = true}");
    ASSERT_TRUE(tray->put_at(gem, 0));
    object* c = Find("gem_c");
    EXPECT_FALSE(c->active);
    tray->draw();
    std::vector<float> centres = DrawnCentres([&] { tray->draw(); });
    ASSERT_EQ(centres.size(), 1u);
    EXPECT_NEAR(centres[0], 125, 0.5);
    tray->active_set(false);
    tray->active_set(true);
    EXPECT_FALSE(c->active);

    // Moving the grid moves its cells and what they hold.
    Send("grid_paint_set", "tray", "{paint_set = false}");
    tray->pos_set(10, 20);
    EXPECT_EQ(tray->slots[0]->x, 110);
    EXPECT_EQ(c->x, 135);
    EXPECT_EQ(c->y, 145);
}

TEST_F(Interactive, AGridDrawsWhatItHoldsOverItsPictureOnceWhateverTheOrder) {
    // One gem declared before the grid, one after; the grid's picture spans x 100 to 500.
    const char* gem_table =
        "{name = '%s', active = false, sprites = {{filename = 'user:dot.png', x_rational = 600,"
        " y_rational = 600}}}";
    char chunk[256];
    std::snprintf(chunk, sizeof chunk, gem_table, "early");
    Make<obj_sprite_2d>(chunk);
    obj_grid_2d& grid = Make<obj_grid_2d>(
        "{name = 'shelf', active = true, sprites = {{filename = 'user:tray.png', x_rational ="
        " 300, y_rational = 150}},"
        " slots = {{x_rational = 100, y_rational = 100, dx = 50, dy = 50},"
        "          {x_rational = 400, y_rational = 100, dx = 50, dy = 50}}}");
    std::snprintf(chunk, sizeof chunk, gem_table, "late");
    Make<obj_sprite_2d>(chunk);
    Send("grid_add_pair", "shelf", "{obj = 'early', item = 'gem'}");
    Send("grid_add_pair", "shelf", "{obj = 'late', item = 'stone'}");
    ASSERT_TRUE(grid.put_at(&Item("gem"), 0));
    ASSERT_TRUE(grid.put_at(&Item("stone"), 1));

    for (int frame = 0; frame < 2; ++frame) {
        const std::vector<float> centres = DrawnCentres([&] { annex->draw(); });
        ASSERT_EQ(centres.size(), 3u) << "frame " << frame;
        EXPECT_NEAR(centres[0], 300, 0.5);  // the grid first, then what it holds
        EXPECT_NEAR(centres[1], 125, 0.5);
        EXPECT_NEAR(centres[2], 425, 0.5);
    }
    // Taken out, the object is the scene's to draw again.
    grid.clear_cell(0);
    const std::vector<float> centres = DrawnCentres([&] { annex->draw(); });
    ASSERT_EQ(centres.size(), 3u);
    EXPECT_NEAR(centres[0], 125, 0.5);
}

TEST_F(Grid, AFilledCellGivesItsItemBackWhenThereIsRoom) {
    ASSERT_TRUE(tray->put_at(gem, 1));
    Said();
    // A full bar: the requester shows and nothing else happens.
    obj_item& key = Item("key");
    game->inventory->max_slots = 1;
    ASSERT_TRUE(game->pick_item(&key, 0, 0));
    const int shown = game->requester.shown;
    tray->click(170, 120);
    EXPECT_EQ(game->requester.body, "inventory_full");
    EXPECT_GT(game->requester.shown, shown);
    EXPECT_EQ(Said(), "");
    EXPECT_EQ(tray->slots[1]->object.name, "gem_a");

    // Room, but the hook keeps it.
    game->inventory->max_slots = 8;
    script.DoLuaString("keep = true");
    tray->click(170, 120);
    EXPECT_EQ(Said(), "get 2 gem_a;");
    EXPECT_EQ(tray->slots[1]->object.name, "gem_a");
    // Given back: the item flies to the bar, the object goes off, the cell is free.
    script.DoLuaString("keep = nil");
    tray->click(170, 120);
    EXPECT_EQ(Said(), "get 2 gem_a;");
    EXPECT_NE(game->inventory->index_of(gem), -1);
    EXPECT_FALSE(Find("gem_a")->active);
    EXPECT_TRUE(tray->slots[1]->object.name.IsEmpty());
    EXPECT_TRUE(tray->slots[1]->item.name.IsEmpty());
    // A free cell: only the object's click.
    tray->click(170, 120);
    EXPECT_EQ(Said(), "");
}

TEST_F(Grid, BadSlotNumbersAreLoggedAndAnsweredEmpty) {
    // Each bad send follows a good one, so that a stale reply would show.
    struct Case {
        const char* message;
        const char* good;
        const char* good_reply;
        const char* bad;
        const char* reply;
    } cases[] = {
        {"grid_put_item?", "{slot = 1, item = 'gem'}", "true", "{slot = 9, item = 'gem'}", "false"},
        {"grid_obj?", "{slot = 1}", "gem_a", "{slot = 0}", ""},
        {"grid_item?", "{slot = 1}", "gem", "{slot = 5}", ""},
        {"grid_slot_x?", "{slot = 1}", "125.000000", "{slot = -1}", "0.000000"},
        {"grid_slot_y?", "{slot = 2}", "125.000000", "{slot = 5}", "0.000000"},
        {"grid_slot_block", "{slot = 3, block_cmd = true}", "", "{slot = 5, block_cmd = true}", ""},
        {"grid_slot_clear", "{slot = 4}", "", "{slot = 0}", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Send(c.message, "tray", c.good), c.good_reply) << c.message << c.good;
        EXPECT_EQ(Send(c.message, "tray", c.bad), c.reply) << c.message << c.bad;
    }
    EXPECT_EQ(Logged("messages: Message 'grid_put_item?' to 'tray': no slot 9; nothing done."), 1);
    EXPECT_EQ(Logged("messages: Message 'grid_slot_x?' to 'tray': no slot -1; nothing done."), 1);
    EXPECT_EQ(gem->current_uses, 3);
    EXPECT_TRUE(tray->slots[2]->blocked);
}

// --- Item givers ------------------------------------------------------------------------------

TEST_F(Interactive, AGiverOfAUniqueItemStaysAndGivesOnlyOneCopy) {
    obj_item& amulet = Item("amulet", 1, true);
    obj_get_2d& chest = Make<obj_get_2d>(
        "{name = 'chest', active = true, item_obj = 'amulet', x_rational = 300,"
        " y_rational = 200, on_get_fnc = function() said = said .. 'got;' end}");
    EXPECT_EQ(amulet.giver, "chest");
    chest.click(5, 5);
    EXPECT_EQ(game->inventory->index_of(&amulet), 0);
    EXPECT_TRUE(chest.active);
    EXPECT_EQ(Said(), "got;");
    // A second copy is refused: nothing else happens.
    chest.click(5, 5);
    EXPECT_EQ(Said(), "");
    EXPECT_TRUE(chest.active);
    EXPECT_EQ(game->inventory->item_count(), 1);

    // An ordinary item's giver goes off; one that gives once stays off.
    obj_item& rope = Item("rope");
    obj_get_2d& coil = Make<obj_get_2d>(
        "{name = 'coil', active = true, item_obj = 'rope', regetable = false,"
        " on_get_fnc = function() said = said .. 'rope;' end}");
    coil.click(0, 0);
    EXPECT_EQ(Said(), "rope;");
    EXPECT_FALSE(coil.active);
    EXPECT_TRUE(coil.already_get);
    coil.active_set(true);
    EXPECT_FALSE(coil.active);
    coil.click(0, 0);
    EXPECT_EQ(Said(), "");
    EXPECT_NE(game->inventory->index_of(&rope), -1);
}

}  // namespace

// A scene script calling library functions with ranges, counts and widths far outside anything
// meant (tests/core/script/hostile_ranges.lua, read through the file system as a scene reads
// its files) from its load and entry hooks and from an object's click: each call is refused
// with an error its pcall catches or answered soundly, and the game goes on. A hostile call
// left unprotected in a hook is caught by the board's own call.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "game/model/mouse_state.h"
#include "game/model/object_registry.h"
#include "game/objects/object.h"
#include "tests/core/script/log_capture.h"
#include "tests/game/flow/mod_world.h"

namespace {

std::string HostileRanges() {
    // KS50_TEST_DATA names tests/data; the script tests keep the table beside their own.
    const std::filesystem::path file =
        std::filesystem::path(KS50_TEST_DATA).parent_path() / "core/script/hostile_ranges.lua";
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct HostileScene : ::testing::Test, mod_test::mod_world {
    // The table's chunk returns its failed cases' lines, "" when every case held; a hook that
    // did not get that far leaves its global nil.
    std::string Result(const char* global) { return String(global); }
    // The named object of the hall given a place and a size (a dummy has neither), then a
    // press and release of the left button there, as a player clicks.
    void Click(const char* name, float px, float py) {
        auto* clicked =
            static_cast<object*>(object_map_find(&game->registry, game->find_scene("hall"), name));
        ASSERT_NE(clicked, nullptr) << name;
        clicked->pos_set(px, py);
        clicked->size_set(100, 100);
        mouse_state& mouse = mouse_state::get();
        mouse.move(px, py);
        mouse.left_press(static_cast<int>(px), static_cast<int>(py));
        layer.update();
        mouse.left_release();
        layer.update();
    }

    KS50::test::TLogCapture log;
};

TEST_F(HostileScene, EveryHookSurvivesTheHostileRangesAndTheGameGoesOn) {
    const std::string table = HostileRanges();
    ASSERT_FALSE(table.empty());
    assets.Write("scenes/hall/hostile_ranges.lua", table);
    // The lamp's click runs the table, then unpacks the whole int range without a pcall of its
    // own: only the board's protected call stands between that error and the process.
    assets.Write("scenes/hall/scene.lua",
                 "local function hostile() return dofile('scenes/hall/hostile_ranges.lua') end\n"
                 "level = {\n"
                 "  { kind = 'dummy', name = 'lamp', active = true,\n"
                 "    on_click_fnc = function() clicked = hostile() unpack({}, -2e9, 2e9)"
                 " after_unpack = true end },\n"
                 "  { kind = 'dummy', name = 'bell', active = true,\n"
                 "    on_click_fnc = function() rung = (rung or 0) + 1 end },\n"
                 "  on_load_fnc = function() loaded = hostile() end,\n"
                 "  on_enter_fnc = function() entered = hostile() end,\n"
                 "}\n");
    lua_State* state = script->GetState();
    const int top = lua_gettop(state);

    Build();
    Start("house");
    ASSERT_STREQ(game->current_scene_name().CStr(), "hall");
    EXPECT_EQ(Result("loaded"), "");
    EXPECT_EQ(Result("entered"), "");

    Click("lamp", 250, 250);
    EXPECT_EQ(Result("clicked"), "");
    EXPECT_EQ(Result("after_unpack"), "nil");
    EXPECT_NE(log.Text().find("too many results to unpack"), std::string::npos) << log.Text();
    EXPECT_EQ(lua_gettop(state), top);

    // Later frames run, another object's hook and the lamp's again work, the stack as it was.
    Frames(5, [] { return false; });
    Click("bell", 650, 250);
    EXPECT_EQ(Number("rung"), 1);
    Lua("clicked = nil");
    Click("lamp", 250, 250);
    EXPECT_EQ(Result("clicked"), "");
    Frames(5, [] { return false; });
    EXPECT_STREQ(game->current_scene_name().CStr(), "hall");
    EXPECT_EQ(lua_gettop(state), top);
}

}  // namespace

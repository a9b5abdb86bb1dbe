// A scene script calling library functions with ranges, counts and widths far outside anything
// meant, and patterns too deep or too slow to match (tests/core/script/hostile_ranges.lua, read
// through the file system as a scene reads its files) from its load and entry hooks and from
// objects' clicks: each call is refused with an error its pcall catches or answered soundly,
// and the game goes on. A hostile call left unprotected in a hook is caught by the board's own
// call.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "game/model/mouse_state.h"
#include "game/model/object_registry.h"
#include "game/objects/object.h"
#include "tests/game/flow/mod_world.h"
#include "tests/game/support/captured_log.h"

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

    captured_log log;
};

TEST_F(HostileScene, EveryHookSurvivesTheHostileRangesAndTheGameGoesOn) {
    const std::string table = HostileRanges();
    ASSERT_FALSE(table.empty());
    assets.Write("scenes/hall/hostile_ranges.lua", table);
    // Each hook runs the table, then makes one hostile call without a pcall of its own: only the
    // board's protected call of the hook stands between that error and the process.
    assets.Write("scenes/hall/scene.lua",
                 "local function hostile() return dofile('scenes/hall/hostile_ranges.lua') end\n"
                 "level = {\n"
                 "  { kind = 'dummy', name = 'lamp', active = true,\n"
                 "    on_click_fnc = function()\n"
                 "      clicked = hostile() unpack({}, -2e9, 2e9) clicked = 'went on' end },\n"
                 "  { kind = 'dummy', name = 'bell', active = true,\n"
                 "    on_click_fnc = function() rung = (rung or 0) + 1 end },\n"
                 "  { kind = 'dummy', name = 'clock', active = true,\n"
                 "    on_click_fnc = function() chimed = 'began'\n"
                 "      string.find(string.rep('a', 3e5), string.rep('a*', 3e5))\n"
                 "      chimed = 'went on' end },\n"
                 "  on_load_fnc = function()\n"
                 "    loaded = hostile() string.format('%99999d', 1) loaded = 'went on' end,\n"
                 "  on_enter_fnc = function()\n"
                 "    entered = hostile() select(-2 ^ 31, 1) entered = 'went on' end,\n"
                 "}\n");
    lua_State* state = script->GetState();
    const int top = lua_gettop(state);

    // The table's chunk returns its failed cases' lines, "" when every case held; a hook whose
    // table did not run leaves its global nil, and one whose unprotected call went unrefused
    // says it went on.
    Build();
    Start("house");
    ASSERT_STREQ(game->current_scene_name().CStr(), "hall");
    EXPECT_EQ(String("loaded"), "");
    EXPECT_EQ(String("entered"), "");
    EXPECT_EQ(log.lines_with("invalid format"), 1) << log.text();
    EXPECT_EQ(log.lines_with("index out of range"), 1) << log.text();

    Click("lamp", 250, 250);
    EXPECT_EQ(String("clicked"), "");
    EXPECT_EQ(log.lines_with("too many results to unpack"), 1) << log.text();
    EXPECT_EQ(lua_gettop(state), top);

    // Later frames run, another object's hook and the lamp's again work, the stack as it was.
    Frames(5, [] { return false; });
    Click("bell", 650, 250);
    EXPECT_EQ(Number("rung"), 1);
    // The matcher would recurse once per "a*", far past the end of the machine's stack.
    Click("clock", 450, 450);
    EXPECT_EQ(String("chimed"), "began");
    EXPECT_EQ(log.lines_with("pattern too complex"), 1) << log.text();
    Lua("clicked = nil");
    Click("lamp", 250, 250);
    EXPECT_EQ(String("clicked"), "");
    Frames(5, [] { return false; });
    EXPECT_STREQ(game->current_scene_name().CStr(), "hall");
    EXPECT_EQ(lua_gettop(state), top);
}

}  // namespace

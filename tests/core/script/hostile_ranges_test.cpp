#include <gtest/gtest.h>

#include <lua.hpp>

#include <fstream>
#include <sstream>
#include <string>

#include "core/script/script.h"

namespace KS50 {
namespace {

// hostile_ranges.lua's calls (unpack, select, string.sub, string.byte, string.format,
// string.rep and table.concat with ranges, counts and widths far outside anything meant) run
// in a script as a scene's script runs: each is refused with an error its pcall catches or
// answered soundly, and the script goes on. The test optimised_lua_ranges runs the same calls
// on a Lua compiled as the Release program's.
TEST(ScriptHostileRanges, EveryCallIsRefusedOrAnsweredAndTheScriptGoesOn) {
    std::ifstream file(KS50_HOSTILE_RANGES);
    std::stringstream text;
    text << file.rdbuf();
    ASSERT_FALSE(text.str().empty()) << KS50_HOSTILE_RANGES;

    TScript script;
    lua_State* state = script.GetState();
    script.DoLuaString(text.str().c_str(), -1, 1);
    ASSERT_EQ(lua_gettop(state), 1);
    ASSERT_EQ(lua_type(state, -1), LUA_TSTRING) << "the chunk failed";
    EXPECT_EQ(std::string(lua_tostring(state, -1)), "");
    lua_pop(state, 1);

    script.DoLuaString("after = select('#', unpack({1, 2, 3})) .. string.rep('x', 2)");
    EXPECT_EQ(script.GetGlobalString("after"), "3xx");
    EXPECT_EQ(lua_gettop(state), 0);
}

}  // namespace
}  // namespace KS50

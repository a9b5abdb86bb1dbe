#include <gtest/gtest.h>

#include <lua.hpp>

#include <fstream>
#include <sstream>
#include <string>

#include "core/script/script.h"

namespace KS50 {
namespace {

// hostile_ranges.lua's calls (unpack, select, string.sub, string.byte, string.format,
// string.rep, table.concat and table.insert with ranges, counts and widths far outside anything
// meant, patterns too deep or too slow to match, long character classes, results of gigabytes
// from string.gsub, string.format and table.concat, gmatch loops whose steps each run long,
// walks of table.insert, table.remove, table.sort and table.foreachi over tables of holes,
// sorts of orders made against quicksort, more results than pcall has room for, and ordinary
// uses on long texts and large tables) run in a script as a scene's script runs, each called
// from native code as a run of its own: each is
// refused with an error its pcall catches or answered soundly, and the script goes on. The test
// optimised_lua_ranges runs the same calls on a Lua compiled as the Release program's.
// Calls its argument from native code, a run of the script's limits of its own; answers as
// pcall does, with the first result.
int RunAlone(lua_State* state) {
    lua_settop(state, 1);
    const int status = lua_pcall(state, 0, 1, 0);
    lua_pushboolean(state, status == 0);
    lua_insert(state, -2);
    return 2;
}

TEST(ScriptHostileRanges, EveryCallIsRefusedOrAnsweredAndTheScriptGoesOn) {
    std::ifstream file(KS50_HOSTILE_RANGES);
    std::stringstream text;
    text << file.rdbuf();
    ASSERT_FALSE(text.str().empty()) << KS50_HOSTILE_RANGES;

    TScript script;
    lua_State* state = script.GetState();
    // Each case runs on its own: all of them together take about the time limit of one run.
    lua_register(state, "run_alone", &RunAlone);
    script.DoLuaString(text.str().c_str(), -1, 1);
    ASSERT_EQ(lua_gettop(state), 1);
    ASSERT_EQ(lua_type(state, -1), LUA_TSTRING) << "the chunk failed";
    EXPECT_EQ(std::string(lua_tostring(state, -1)), "");
    lua_pop(state, 1);

    script.DoLuaString("after = select('#', unpack({1, 2, 3})) .. string.rep('x', 2)");
    EXPECT_EQ(script.GetGlobalString("after"), "3xx");
    EXPECT_EQ(lua_gettop(state), 0);
}

// pcall and xpcall put their status before every result of the call, however many: more than
// the room a native function starts with, the most a native function may hold, and the most
// pcall may add its status to. A Lua function can return more than any native function may
// hold; pcall answers that as a failure, for it must not raise itself. On the main thread and
// in a coroutine alike.
TEST(ScriptProtectedCall, TheStatusComesBeforeEveryResultHoweverMany) {
    TScript script;
    script.DoLuaString(
        "thirty, most = {}, {}\n"
        "for i = 1, 7997 do most[i] = i; thirty[i] = i <= 30 and i or nil end\n"
        "function wide(...) return 1, 2, 3, ... end\n"
        "function counted(ok, ...)\n"
        "  return tostring(ok) .. ' ' .. select('#', ...) .. ' ' .. tostring((...))\n"
        "end\n");
    struct TCase {
        const char* call;
        const char* gives;  // the status, the count of results and the first
    };
    const TCase cases[] = {
        {"pcall(unpack, thirty)", "true 30 1"},
        {"xpcall(function() return unpack(thirty) end, print)", "true 30 1"},
        {"pcall(unpack, most)", "true 7997 1"},
        {"pcall(wide, unpack(most, 1, 7996))", "true 7999 1"},
        {"pcall(wide, unpack(most))", "false 1 too many results to return"},
        {"xpcall(function() return wide(unpack(most)) end, print)",
         "false 1 too many results to return"},
        {"pcall(error, 'raised', 0)", "false 1 raised"},
    };
    for (const TCase& c : cases) {
        for (const char* where :
             {"counted(%s)", "coroutine.wrap(function() return counted(%s) end)()"}) {
            std::string call = where;
            call.replace(call.find("%s"), 2, c.call);
            SCOPED_TRACE(call);
            script.DoLuaString(("given = nil; given = " + call).c_str());
            EXPECT_EQ(std::string(script.GetGlobalString("given").CStr()), c.gives);
        }
    }
    script.DoLuaString("after = select('#', pcall(unpack, {1, 2, 3}))");
    EXPECT_EQ(script.GetGlobalNumber("after"), 4);
    EXPECT_EQ(lua_gettop(script.GetState()), 0);
}

}  // namespace
}  // namespace KS50

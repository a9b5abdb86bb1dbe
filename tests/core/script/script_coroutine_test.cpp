/*
 * Checks how a script turns a function returned from a call into a coroutine, steps it with
 * Animate and still serves other calls while it is suspended. Most tests load the same Lua text,
 * start a coroutine through Call and follow it through the global "step". While a coroutine is
 * active GetState gives its stack and not the main one, so values are pushed and read there. The
 * last test covers DoFile and what it logs.
 */
#include <gtest/gtest.h>

#include <lua.hpp>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/files/file_index.h"
#include "core/script/lua_bind.h"
#include "core/script/script.h"
#include "core/script/script_faults.h"
#include "tests/core/script/scratch_assets.h"
#include "tests/core/script/log_capture.h"

namespace KS50 {
namespace {

// "start" does no work itself: it returns a closure, and that closure is what becomes the
// coroutine. "step" shows how far it got, 1 before the first yield, then 2, then 3 at the end.
// "failing" raises only after a yield, so its error comes from a resume and not from the first
// call.
const char kSteps[] = R"lua(
step = 0
function start()
  return function()
    step = 1
    coroutine.yield()
    step = 2
    coroutine.yield()
    step = 3
  end
end
function add(a, b) return a + b end
function failing() return function() coroutine.yield(); error('inside') end end
)lua";

// Calls a global function with no arguments and one result.
int Call(TScript& script, const char* name) {
    lua_getfield(script.GetState(), LUA_GLOBALSINDEX, name);
    // Asking for exactly one result is what lets a returned function be taken as a continuation.
    return script.RunFunction(0, 1);
}

TEST(ScriptCoroutine, AReturnedFunctionRunsAsACoroutineStepByStep) {
    TScript script;
    script.DoLuaString(kSteps);
    ASSERT_EQ(Call(script, "start"), 0);
    EXPECT_EQ(script.GetGlobalNumber("step"), 1);  // started at once
    EXPECT_TRUE(script.IsScheduled());
    EXPECT_NE(script.GetActiveChild(), nullptr);
    EXPECT_TRUE(script.IsYielded());

    EXPECT_TRUE(script.Animate());
    EXPECT_EQ(script.GetGlobalNumber("step"), 2);
    EXPECT_TRUE(script.IsScheduled());
    // This resume passes the last yield and reaches the end of the closure, so the same call that
    // sets step to 3 also clears the schedule and the active child.
    EXPECT_TRUE(script.Animate());
    EXPECT_EQ(script.GetGlobalNumber("step"), 3);
    EXPECT_FALSE(script.IsScheduled());
    EXPECT_EQ(script.GetActiveChild(), nullptr);
}

TEST(ScriptCoroutine, CallsWhileSuspendedRunAtOnceWithTheirOwnArguments) {
    TScript script;
    script.DoLuaString(kSteps);
    lua_settop(script.GetState(), 0);
    ASSERT_EQ(Call(script, "start"), 0);
    lua_State* coroutine = script.GetState();
    // The calls below borrow the suspended coroutine's own stack. Each must consume its function
    // and arguments and leave only its results, or the coroutine would resume with stray values.
    const int top = lua_gettop(coroutine);
    // Two rows with different sums, 5 and 30, show that the second call does not see the arguments
    // of the first.
    const int sums[][3] = {{2, 3, 5}, {10, 20, 30}};
    for (const auto& sum : sums) {
        lua_getfield(coroutine, LUA_GLOBALSINDEX, "add");
        lua_pushnumber(coroutine, sum[0]);
        lua_pushnumber(coroutine, sum[1]);
        ASSERT_EQ(script.RunFunction(2, 1), 0);
        EXPECT_EQ(lua_tonumber(coroutine, -1), sum[2]);
        lua_pop(coroutine, 1);
    }
    // More than one result: no closure is offered, the call still runs beside the coroutine.
    script.DoLuaString("function two() return 1, 2 end");
    lua_getfield(coroutine, LUA_GLOBALSINDEX, "two");
    ASSERT_EQ(script.RunFunction(0, 2), 0);
    EXPECT_EQ(lua_tonumber(coroutine, -2), 1);
    EXPECT_EQ(lua_tonumber(coroutine, -1), 2);
    lua_pop(coroutine, 2);
    EXPECT_EQ(lua_gettop(coroutine), top);
    script.Animate();  // the coroutine goes on undisturbed
    EXPECT_EQ(script.GetGlobalNumber("step"), 2);
}

TEST(ScriptCoroutine, AnErrorInsideEndsTheCoroutineAndIsLogged) {
    test::TLogCapture log;
    TScript script;
    script.DoLuaString(kSteps);
    // The first run stops at the yield, so the call succeeds; the error is reached in Animate.
    ASSERT_EQ(Call(script, "failing"), 0);
    script.Animate();
    EXPECT_FALSE(script.IsScheduled());
    EXPECT_EQ(script.GetActiveChild(), nullptr);
    EXPECT_NE(log.Text().find("Lua error: "), std::string::npos);
    EXPECT_NE(log.Text().find("inside"), std::string::npos);
}

TEST(ScriptCoroutine, ACoroutineStartsNoCoroutineOfItsOwn) {
    TScript script;
    script.DoLuaString(kSteps);
    std::unique_ptr<TScript> thread = script.CreateThread(-1);
    EXPECT_TRUE(thread->IsThread());
    ASSERT_EQ(Call(*thread, "start"), 0);
    // On a thread the closure stays on the stack as an ordinary result. Its body never runs, which
    // is why step is still 0.
    EXPECT_TRUE(lua_isfunction(thread->GetState(), -1));
    EXPECT_EQ(thread->GetActiveChild(), nullptr);
    EXPECT_EQ(script.GetGlobalNumber("step"), 0);
}

TEST(ScriptCoroutine, AScriptThatGuardsItsGlobalsStillStartsCoroutinesQuietly) {
    test::TLogCapture log;
    TScript script;
    script.DoLuaString(kSteps);
    // Installed after the shared text, so "step" and "start" already exist and do not trigger the
    // guard. Any undeclared global touched by an ordinary access while a coroutine starts would
    // raise an error and show up in the log, which must stay empty.
    script.DoLuaString(
        "setmetatable(_G, { __newindex = function(_, k) error('assignment to ' .. tostring(k), 2) "
        "end, __index = function(_, k) error('undeclared ' .. tostring(k), 2) end })");
    ASSERT_EQ(Call(script, "start"), 0);
    EXPECT_EQ(script.GetGlobalNumber("step"), 1);
    script.Animate();
    EXPECT_EQ(script.GetGlobalNumber("step"), 2);
    EXPECT_EQ(log.Text(), "");
    lua_pushliteral(script.GetState(), "newproxy");
    // A raw read skips the guard's __index, which would raise for a name that is absent.
    lua_rawget(script.GetState(), LUA_GLOBALSINDEX);
    EXPECT_TRUE(lua_isnil(script.GetState(), -1));
    lua_pop(script.GetState(), 1);
}

// A coroutine made inside a script's run writes the built-ins again; wherever a block of the
// run is refused, the game's own functions stay in place of Lua's (its pcall would catch a
// stop, its load freeze on a native reader).
TEST(ScriptCoroutine, ACoroutineMadeAtTheLimitLeavesTheGamesOwnFunctions) {
    TScript script;
    lua_State* state = script.GetState();
    const char* const kReplaced[] = {"pcall",   "xpcall",   "load",           "loadstring",
                                     "dofile",  "loadfile", "coroutine.wrap", "coroutine.resume",
                                     "coroutine.yield"};
    // Collects the C function behind each name. The name is compiled as "return coroutine.wrap"
    // and run, so that Lua resolves the dotted names, and the pointer is taken from the result.
    auto Functions = [&] {
        std::vector<lua_CFunction> functions;
        for (const char* name : kReplaced) {
            lua_getfield(state, LUA_GLOBALSINDEX, "loadstring");
            lua_pushstring(state, (std::string("return ") + name).c_str());
            lua_call(state, 1, 1);
            lua_call(state, 0, 1);
            functions.push_back(lua_tocfunction(state, -1));
            lua_pop(state, 1);
        }
        lua_getfield(state, LUA_GLOBALSINDEX, "newproxy");
        // lua_error serves only as a marker that is not null: if newproxy comes back, the list no
        // longer equals the one taken before.
        functions.push_back(lua_isnil(state, -1) ? nullptr : &lua_error);
        lua_pop(state, 1);
        return functions;
    };
    const std::vector<lua_CFunction> before = Functions();
    // Each pass moves the refusal one block later, so that it strikes at a different point of the
    // work in CreateThread.
    for (unsigned long refused = 1; refused <= 300; ++refused) {
        RefuseScriptGrowthAt(refused);
        // A refused block raises a Lua error, which this protected call catches. Its status is
        // ignored, as only the functions left behind matter.
        lua_cpcall(
            state,
            [](lua_State* inside) {
                auto* owner = static_cast<TScript*>(lua_touserdata(inside, 1));
                std::unique_ptr<TScript> thread = owner->CreateThread(-1);
                return 0;
            },
            &script);
        // Growth is allowed again before the check, since Functions itself compiles text and needs
        // memory. Clearing the stack then drops any error message left by the protected call.
        RefuseScriptGrowthAt(0);
        lua_settop(state, 0);
        ASSERT_EQ(Functions(), before) << "refused block " << refused;
    }
}

// The bound function takes no arguments, so it finds its script here. Set for one test and cleared
// at its end.
TScript* calledBack = nullptr;
void CallStartFromInside() {
    // Native code inside the running coroutine gets a continuation back.
    Call(*calledBack, "start");
    // Drops the closure that "start" returned, without running it.
    lua_pop(calledBack->GetState(), 1);
}

TEST(ScriptCoroutine, AContinuationFromInsideTheRunningCoroutineLeavesItAlive) {
    TScript script;
    calledBack = &script;
    script.DoLuaString(kSteps);
    PushFunctionClosure(script.GetState(), &CallStartFromInside);
    lua_setfield(script.GetState(), LUA_GLOBALSINDEX, "callStart");
    script.DoLuaString(
        "function outer() return function() callStart(); coroutine.yield(); done = 1 end end");
    ASSERT_EQ(Call(script, "outer"), 0);
    TScript* child = script.GetActiveChild();
    ASSERT_NE(child, nullptr);
    // Resumes after the yield in "outer". Had the inner call replaced or ended the running
    // coroutine, "done" would never be set.
    script.Animate();
    EXPECT_EQ(script.GetGlobalNumber("done"), 1);
    EXPECT_EQ(script.GetGlobalNumber("step"), 0);  // the inner continuation never started
    calledBack = nullptr;
}

TEST(ScriptFile, DoFileRunsFilesAndReportsFailures) {
    test::TScratchAssets assets;
    // Returns a value on purpose: the stack top must be the same afterwards, so DoFile has to
    // discard results.
    assets.Write("good.lua", "value = 7 return 1");
    assets.Write("broken.lua", "this is not lua");
    assets.Write("raising.lua", "error('no')");
    test::TLogCapture log;
    TScript script;
    const int top = lua_gettop(script.GetState());
    EXPECT_TRUE(script.DoFile("good.lua"));
    EXPECT_EQ(script.GetGlobalNumber("value"), 7);
    EXPECT_EQ(lua_gettop(script.GetState()), top);

    // A file that cannot be found gives false and no message, unlike one that is found but fails.
    EXPECT_FALSE(script.DoFile("missing.lua"));
    EXPECT_FALSE(script.DoFile(""));
    EXPECT_EQ(log.Text(), "");

    EXPECT_FALSE(script.DoFile("broken.lua"));
    EXPECT_NE(log.Text().find("Lua error: "), std::string::npos);
    // This file compiles and fails only when run, so the log also carries its name and status 2,
    // LUA_ERRRUN.
    EXPECT_FALSE(script.DoFile("raising.lua"));
    EXPECT_NE(log.Text().find("Failed to run script raising.lua: 2"), std::string::npos);
    EXPECT_EQ(lua_gettop(script.GetState()), top);
}

}  // namespace
}  // namespace KS50

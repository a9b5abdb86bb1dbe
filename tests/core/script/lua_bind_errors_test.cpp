// Bound functions a script calls in ways their object did not expect: after the object died,
// with tables whose metamethods raise, and natives that refuse their arguments. Leaks of what
// an error would have skipped show under LeakSanitizer.
#include <gtest/gtest.h>
#include <lua.hpp>

#include <functional>
#include <memory>
#include <string>

#include "core/script/lua_bind.h"
#include "core/script/lua_table.h"
#include "core/script/script_faults.h"
#include "core/script/script.h"
#include "tests/core/script/log_capture.h"
#include "tests/core/script/foreign_userdata.h"

namespace KS50 {
namespace {

struct TTarget : TLuaBindable {
    int calls = 0;
    int Add(int amount) { return calls += amount; }
    int Raw(lua_State* state) {
        lua_pushinteger(state, ++calls);
        return 1;
    }
    static int Bare(lua_State* state) {
        TTarget* target = lua_bind::BoundObject<TTarget>(state);
        lua_pushinteger(state, ++target->calls);
        return 1;
    }
    // Reads a text and a table into values with destructors, then refuses a key it dislikes.
    TString Describe(TString prefix, TLuaTable* table) {
        const TString name = table->GetString("name", "nameless");
        if (name == "bad") {
            RaiseAfterCall(prefix + " refuses " + name);
            return TString();
        }
        table->SetString("seen", name);
        return prefix + name;
    }
};

// A script and its errors as text; "" when the chunk ran.
struct TScriptRun {
    std::string operator()(const char* text) {
        const int top = lua_gettop(state);
        std::string error;
        if (luaL_dostring(state, text) != 0) {
            error = lua_tostring(state, -1);
        }
        lua_settop(state, top);
        return error;
    }
    TScript script;
    lua_State* state = script.GetMainState();
};

TEST(LuaBindErrors, ACopyKeptAfterItsObjectDiedRaisesWithTheCallersPosition) {
    const struct {
        const char* kind;
        std::function<void(lua_State*, TTarget*)> bind;
    } cases[] = {
        {"typed member", [](lua_State* s, TTarget* t) { PushMemberClosure(s, t, &TTarget::Add); }},
        {"raw member", [](lua_State* s, TTarget* t) { LuaPushMethod(s, t, &TTarget::Raw); }},
        {"bound function",
         [](lua_State* s, TTarget* t) { PushBoundFunction(s, t, &TTarget::Bare); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        TScriptRun run;
        auto target = std::make_unique<TTarget>();
        c.bind(run.state, target.get());
        lua_setfield(run.state, LUA_GLOBALSINDEX, "f");
        ASSERT_EQ(run("kept = {f}; f = nil; r = kept[1](1)"), "");
        EXPECT_EQ(target->calls, 1);
        target.reset();
        EXPECT_EQ(run("kept[1](1)"),
                  "[string \"kept[1](1)\"]:1: a native function was called after its object "
                  "was destroyed");
        // The script goes on, and the closures are collected with no object to name.
        EXPECT_EQ(run("r = 2; kept = nil; collectgarbage()"), "");
    }
}

TEST(LuaBindErrors, ARefusalRaisesAfterTheCallsValuesAreGone) {
    TScriptRun run;
    TTarget target;
    PushMemberClosure(run.state, &target, &TTarget::Describe);
    lua_setfield(run.state, LUA_GLOBALSINDEX, "describe");
    EXPECT_EQ(
        run("t = {name = 'ok'}; r = describe('a ', t); assert(r == 'a ok' and t.seen == 'ok')"),
        "");
    EXPECT_EQ(run("describe('no', {name = 'bad'})"),
              "[string \"describe('no', {name = 'bad'})\"]:1: no refuses bad");
    // Caught in Lua, and nothing is left pending for the next call.
    EXPECT_EQ(run("local ok, e = pcall(describe, 'x', {name = 'bad'}); assert(not ok)\n"
                  "assert(describe('b ', {name = 'fine'}) == 'b fine')"),
              "");
}

// A block refused anywhere in a bound call (a number read as text, the table's handle, the
// text result) is the script's memory error or no error at all; what the call held is freed
// either way, which LeakSanitizer checks.
TEST(LuaBindErrors, ARefusedBlockRaisesTheMemoryErrorAfterTheCallsValuesAreGone) {
    TScriptRun run;
    TTarget target;
    PushMemberClosure(run.state, &target, &TTarget::Describe);
    lua_setfield(run.state, LUA_GLOBALSINDEX, "describe");
    ASSERT_EQ(run("name = string.rep('n', 100)"), "");
    bool whole = false;
    for (unsigned long refused = 1; refused <= 80 && !whole; ++refused) {
        SCOPED_TRACE(refused);
        RefuseScriptGrowthAt(refused);
        const std::string error = run("r = describe(1234567.5, {name = name}) .. ''");
        RefuseScriptGrowthAt(0);
        EXPECT_TRUE(error.empty() || error.find("not enough memory") != std::string::npos) << error;
        // A table whose handle could not be anchored reads as one without entries.
        whole = run("assert(r == '1234567.5' .. name)").empty();
        EXPECT_EQ(run("r = nil"), "");
    }
    // Past the call's last block nothing is refused: the call answers in full.
    EXPECT_TRUE(whole);
}

TEST(LuaBindErrors, TableMetamethodsThatRaiseReadAsDefaultsInsideANative) {
    test::TLogCapture log;
    TScriptRun run;
    TTarget target;
    PushMemberClosure(run.state, &target, &TTarget::Describe);
    lua_setfield(run.state, LUA_GLOBALSINDEX, "describe");
    test::SetForeignUserdata(run.state, "foreign");
    const struct {
        const char* table;
        const char* expected;
    } cases[] = {
        {"setmetatable({}, {__index = function() error('no index') end})", "p nameless"},
        {"setmetatable({name = 'kept'}, {__newindex = function() error('no write') end})",
         "p kept"},
        {"foreign", "p nameless"},
    };
    for (const auto& c : cases) {
        const std::string script = std::string("r = describe('p ', ") + c.table + ")";
        EXPECT_EQ(run(script.c_str()), "") << c.table;
        lua_getfield(run.state, LUA_GLOBALSINDEX, "r");
        EXPECT_STREQ(lua_tostring(run.state, -1), c.expected) << c.table;
        lua_pop(run.state, 1);
    }
    EXPECT_NE(log.Text().find("no index"), std::string::npos);
    EXPECT_NE(log.Text().find("no write"), std::string::npos);
}

// Binds closures of every kind to the target in its upvalue and drops them at once: garbage
// for the collector.
int BindAndDrop(lua_State* state) {
    auto* target = static_cast<TTarget*>(lua_touserdata(state, lua_upvalueindex(1)));
    PushMemberClosure(state, target, &TTarget::Add);
    LuaPushMethod(state, target, &TTarget::Raw);
    PushBoundFunction(state, target, &TTarget::Bare);
    return 0;
}

// Lua 5.1 loses a finalizer that the collector starts at its limit of nested C calls: the call
// raises "C stack overflow" before the finalizer runs, and the userdata is freed later
// without it. An error handler that keeps failing climbs to that limit, collecting on every
// level. A closure bound to an object must hold nothing that only a finalizer lets go of;
// what it held would show under LeakSanitizer.
TEST(LuaBindErrors, ClosuresCollectedAtTheLimitOfNestedCallsLeaveNothingBehind) {
    TScriptRun run;
    auto target = std::make_unique<TTarget>();
    lua_pushlightuserdata(run.state, target.get());
    lua_pushcclosure(run.state, &BindAndDrop, 1);
    lua_setfield(run.state, LUA_GLOBALSINDEX, "bindAndDrop");
    EXPECT_EQ(run("local function handler(e) bindAndDrop(); collectgarbage(); error(e, 0) end\n"
                  "ok, e = xpcall(function() error('raised') end, handler)"),
              "");
    lua_getfield(run.state, LUA_GLOBALSINDEX, "ok");
    EXPECT_FALSE(lua_toboolean(run.state, -1));
    lua_pop(run.state, 1);
    // Closures made afterwards still reach their object, and raise once it has gone.
    PushMemberClosure(run.state, target.get(), &TTarget::Add);
    lua_setfield(run.state, LUA_GLOBALSINDEX, "add");
    EXPECT_EQ(run("assert(add(3) == 3)"), "");
    target.reset();
    EXPECT_NE(run("add(1)"), "");
}

}  // namespace
}  // namespace KS50

// How a script's coroutine ends and where its waits may happen: a deleted script ends its
// waiting coroutine whatever the script catches, a coroutine matches patterns as deep as the
// matcher takes and has an error for deeper ones, the main thread is never resumed, and native
// reads and writes of globals ignore a script's guard on them.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <memory>
#include <string>

#include "core/script/lua_bind.h"
#include "core/script/lua_function.h"
#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "tests/core/script/log_capture.h"

namespace KS50 {
namespace {

// A script whose `wait` waits in native code, whose `entry` calls a Lua function back as an
// entry made to wait, and whose `note` records a text outside the state (which a deleted
// script closes).
class Coroutines : public ::testing::Test, public TLuaBindable {
protected:
    Coroutines() { Reset(); }

    void Reset() {
        script = std::make_unique<TScript>();
        notes.clear();
        lua_State* state = script->GetState();
        LuaPushFunction(state, &Wait);
        lua_setfield(state, LUA_GLOBALSINDEX, "wait");
        PushMemberClosure(state, this, &Coroutines::Note);
        lua_setfield(state, LUA_GLOBALSINDEX, "note");
        LuaPushFunction(state, &Entry);
        lua_setfield(state, LUA_GLOBALSINDEX, "entry");
    }

    static int Wait(lua_State* state) { return TScript::Yield(state, 0); }
    void Note(TString text) { notes += text.CStr(); }
    static int Entry(lua_State* state) {
        lua_settop(state, 1);
        CallWaitableEntry(state, 0, 0, 0, TWaitableEntry::kOwnCall);
        return 0;
    }

    // Runs `body` as the script's coroutine.
    void Start(const std::string& body) {
        // Set raw: the script may guard its globals.
        script->DoLuaString(
            ("rawset(_G, 'start', function() return function() " + body + " end end)").c_str());
        lua_getfield(script->GetState(), LUA_GLOBALSINDEX, "start");
        ASSERT_EQ(script->RunFunction(0, 1), 0);
    }
    // Runs `chunk` on the main thread, protected; true when it ran without error.
    bool RunOnMainThread(const std::string& chunk) {
        lua_State* state = script->GetMainState();
        const int top = lua_gettop(state);
        const bool ran =
            luaL_loadstring(state, chunk.c_str()) == 0 && lua_pcall(state, 0, 0, 0) == 0;
        lua_settop(state, top);
        return ran;
    }

    std::unique_ptr<TScript> script;
    std::string notes;
};

// Each loop catches every error around its wait. The loops are bounded, so a fault shows as
// a second round or as the code after the loop, not as a deletion that never returns.
TEST_F(Coroutines, DeletingAScriptEndsItsCoroutineWhateverTheScriptCatches) {
    const char* const loops[] = {
        "for i = 1, 20 do note('w'); pcall(wait) end",
        "for i = 1, 20 do note('w'); local ok = pcall(wait); if not ok then note('caught') end end",
        "for i = 1, 20 do note('w'); xpcall(wait, function(e) note('handler'); return e end) end",
        "for i = 1, 20 do note('w'); pcall(function() pcall(wait) end) end",
        "for i = 1, 20 do note('w'); entry(wait) end",
        "for i = 1, 20 do note('w'); entry(function() pcall(wait) end) end",
        "for i = 1, 20 do note('w'); coroutine.resume(coroutine.create(function() wait() end)) end",
        "for i = 1, 20 do note('w'); pcall(coroutine.wrap(function() pcall(wait) end)) end",
        "while true do note('w'); pcall(wait) end",
    };
    for (const char* loop : loops) {
        SCOPED_TRACE(loop);
        test::TLogCapture log;
        Reset();
        Start(std::string(loop) + "; note('after')");
        ASSERT_TRUE(script->IsYielded());
        EXPECT_EQ(notes, "w");
        script.reset();
        EXPECT_EQ(notes, "w");
        EXPECT_EQ(log.Text(), "");  // an ending script is no fault
    }
}

TEST_F(Coroutines, ACoroutineMatchesPatternsToTheMatchersDepthAndNoDeeper) {
    // The pattern matcher recurses once per "a?" of the pattern, and once more for the match.
    script->DoLuaString(
        "function find(n) return string.find(string.rep('a', n), string.rep('a?', n)) end");
    Start(
        "coroutine.yield(); first, last = find(199); ok, message = pcall(find, 100000); "
        "after = find(3)");
    ASSERT_NE(script->GetActiveChild(), nullptr);
    EXPECT_TRUE(static_cast<TLuaThread*>(script->GetActiveChild())->IsFiber());
    script->Animate();
    EXPECT_EQ(script->GetGlobalNumber("first"), 1);
    EXPECT_EQ(script->GetGlobalNumber("last"), 199);
    EXPECT_EQ(script->GetGlobalString("ok"), "");
    EXPECT_NE(script->GetGlobalString("message").Find("pattern too complex"), -1)
        << script->GetGlobalString("message").CStr();
    EXPECT_EQ(script->GetGlobalNumber("after"), 1);
}

TEST_F(Coroutines, TheMainThreadIsNeverResumed) {
    // A continuation that ends at once leaves the task scheduled with no coroutine.
    Start("finished = 1");
    EXPECT_EQ(script->GetActiveChild(), nullptr);
    script->Animate();
    script->Animate();
    EXPECT_EQ(lua_status(script->GetMainState()), 0);
    EXPECT_FALSE(script->IsScheduled());

    // Waits on the main thread are errors at once, and the state goes on working.
    const char* const waits[] = {"wait()", "coroutine.yield()"};
    for (const char* wait : waits) {
        SCOPED_TRACE(wait);
        EXPECT_TRUE(
            RunOnMainThread(std::string("ok, message = pcall(function() ") + wait + " end)"));
        EXPECT_EQ(script->GetGlobalString("ok"), "");
        EXPECT_NE(script->GetGlobalString("message").Find("outside"), -1)
            << script->GetGlobalString("message").CStr();
    }
    EXPECT_FALSE(RunOnMainThread("wait()"));
    EXPECT_EQ(lua_status(script->GetMainState()), 0);
    Start("coroutine.yield(); later = 2");
    script->Animate();
    EXPECT_EQ(script->GetGlobalNumber("later"), 2);
}

// Natives read and write globals raw on the thread that runs, so a guard that raises on an
// undeclared global never runs in them, whether or not the coroutine waits.
TEST_F(Coroutines, NativeGlobalAccessIgnoresAScriptsGuard) {
    for (const bool waiting : {false, true}) {
        SCOPED_TRACE(waiting ? "while the coroutine waits" : "with no coroutine");
        test::TLogCapture log;
        Reset();
        script->DoLuaString(
            "declared = 'yes'; count = 3\n"
            "setmetatable(_G, {\n"
            "  __index = function(_, name) error('undeclared ' .. tostring(name), 2) end,\n"
            "  __newindex = function(_, name) error('undeclared ' .. tostring(name), 2) end })");
        if (waiting) {
            Start("wait(); rawset(_G, 'resumed', 'yes')");
            ASSERT_TRUE(script->IsYielded());
        }
        EXPECT_EQ(script->GetGlobalString("declared"), "yes");
        EXPECT_EQ(script->GetGlobalNumber("count"), 3);
        EXPECT_EQ(script->GetGlobalString("missing"), "");
        EXPECT_EQ(script->GetGlobalNumber("missing"), 0);
        EXPECT_EQ(script->GetGlobalTable("missing"), nullptr);
        EXPECT_EQ(script->GetGlobalFunction("missing"), nullptr);
        script->SetGlobalString("fresh", "set");
        EXPECT_EQ(script->GetGlobalString("fresh"), "set");
        script->DoLuaString("this is not Lua");  // offered to an undeclared LuaErrorMessage
        EXPECT_NE(log.Text().find("DoLuaString"), std::string::npos);
        script->DoLuaString("rawset(_G, 'seen', fresh .. declared)");
        EXPECT_EQ(script->GetGlobalString("seen"), "setyes");
        if (waiting) {
            script->Animate();
            EXPECT_EQ(script->GetGlobalString("resumed"), "yes");
        }
    }
}

}  // namespace
}  // namespace KS50

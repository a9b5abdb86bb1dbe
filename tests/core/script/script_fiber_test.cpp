#include <gtest/gtest.h>

#include <lua.hpp>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "core/script/lua_bind.h"
#include "core/script/lua_function.h"
#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "core/settings/settings.h"
#include "tests/core/script/log_capture.h"
#include "tests/core/script/scratch_assets.h"

namespace KS50 {
namespace {

// A script with the natives the fiber tests need: `wait` waits in native code, `callback`
// calls a Lua function back through the script, `note` records a text, `mark` records where
// it was called from.
class FiberFixture : public ::testing::Test, public TLuaBindable {
protected:
    FiberFixture() : script(std::make_unique<TScript>()) {
        lua_State* state = script->GetState();
        LuaPushFunction(state, &Wait);
        lua_setfield(state, LUA_GLOBALSINDEX, "wait");
        LuaPushMethod(state, this, &FiberFixture::Callback);
        lua_setfield(state, LUA_GLOBALSINDEX, "callback");
        PushMemberClosure(state, this, &FiberFixture::Note);
        lua_setfield(state, LUA_GLOBALSINDEX, "note");
        LuaPushMethod(state, this, &FiberFixture::Mark);
        lua_setfield(state, LUA_GLOBALSINDEX, "mark");
        LuaPushMethod(state, this, &FiberFixture::Reenter);
        lua_setfield(state, LUA_GLOBALSINDEX, "reenter");
        LuaPushMethod(state, this, &FiberFixture::ReadField);
        lua_setfield(state, LUA_GLOBALSINDEX, "readfield");
        LuaPushMethod(state, this, &FiberFixture::CallFunction);
        lua_setfield(state, LUA_GLOBALSINDEX, "callfunction");
        LuaPushMethod(state, this, &FiberFixture::StartOther);
        lua_setfield(state, LUA_GLOBALSINDEX, "startother");
        PushMemberClosure(state, this, &FiberFixture::RunText);
        lua_setfield(state, LUA_GLOBALSINDEX, "runtext");
        PushMemberClosure(state, this, &FiberFixture::RunFile);
        lua_setfield(state, LUA_GLOBALSINDEX, "runfile");
        LuaPushFunction(state, &Entry);
        lua_setfield(state, LUA_GLOBALSINDEX, "entry");
    }

    static int Wait(lua_State* state) { return TScript::Yield(state, 0); }
    // Calls its argument as an entry made to wait, as the window library's own calls are.
    static int Entry(lua_State* state) {
        lua_settop(state, 1);
        CallWaitableEntry(state, 0, 0, 0, TWaitableEntry::kOwnCall);
        return 0;
    }
    int Callback(lua_State* state) {
        lua_pushvalue(state, 1);
        script->RunFunction(0, 0);
        return 0;
    }
    void Note(TString text) { notes += text.CStr(); }
    int Mark(lua_State* state) {
        marked = TScript::WaitPointOf(state);
        return 0;
    }
    // Steps and resumes the script from inside its own coroutine.
    int Reenter(lua_State* state) {
        script->Animate();
        lua_pushnumber(state, script->Resume(0));
        return 1;
    }

    // Reads t.x through a table handle, as bindings read their table arguments.
    int ReadField(lua_State* state) {
        lua_pushvalue(state, 1);
        const TLuaTable table(state);
        lua_pushnumber(state, table.GetNumber("x", -1));
        return 1;
    }
    // Calls its argument back through a function handle, as game objects call their scripts.
    int CallFunction(lua_State* state) {
        lua_pushvalue(state, 1);
        TLuaFunction function(state);
        function.Call(0);
        return 0;
    }
    // Starts a continuation of another script, on a fiber of its own, that waits at once.
    int StartOther(lua_State* /*state*/) {
        other = std::make_unique<TScript>();
        LuaPushFunction(other->GetState(), &Wait);
        lua_setfield(other->GetState(), LUA_GLOBALSINDEX, "wait");
        other->DoLuaString("return function() wait() waited = 1 end");
        return 0;
    }

    // Runs a text or a file through the script, as game code runs its own.
    void RunText(TString text) { script->DoLuaString(text); }
    void RunFile(TString name) { script->DoFile(name); }

    // Defines `body` as the continuation of a global function and starts it: the status of
    // the call that returned it.
    int Begin(const std::string& body) {
        script->DoLuaString(("function start() return function() " + body + " end end").c_str());
        lua_getfield(script->GetState(), LUA_GLOBALSINDEX, "start");
        return script->RunFunction(0, 1);
    }
    void Start(const std::string& body) { ASSERT_EQ(Begin(body), 0); }
    TLuaThread* Coroutine() { return static_cast<TLuaThread*>(script->GetActiveChild()); }
    double Number(const char* name) { return script->GetGlobalNumber(name); }

    std::unique_ptr<TScript> other;
    std::unique_ptr<TScript> script;
    std::string notes;
    TScript::TWaitPoint marked;
};

// Between the coroutine's body and its wait lie only Lua's own calls and the entries made to
// wait.
TEST_F(FiberFixture, ACoroutineWaitsWhereNoNativeCallIsOpen) {
    test::TScratchAssets assets;
    assets.Write("chunk.lua", "coroutine.yield()\nnote('file')");
    const char* const waits[] = {
        "dofile('chunk.lua')",
        "pcall(function() coroutine.yield() end)",
        "entry(function() coroutine.yield() end)",
        "entry(function() pcall(wait) end)",
        "wait()",
    };
    for (const char* wait : waits) {
        SCOPED_TRACE(wait);
        Start(std::string("step = 1; ") + wait + "; step = 2");
        ASSERT_NE(Coroutine(), nullptr);
        EXPECT_TRUE(Coroutine()->IsFiber());
        EXPECT_TRUE(script->IsYielded());
        EXPECT_EQ(Number("step"), 1);
        script->Animate();
        EXPECT_EQ(Number("step"), 2);
        EXPECT_FALSE(script->IsScheduled());
        EXPECT_EQ(script->GetActiveChild(), nullptr);
    }
    EXPECT_EQ(notes, "file");
}

// Native code that calls into a script holds its pointers across the call: a wait there is
// refused, whatever the call runs (a table's read, a callback, a text, a file) and whatever is
// open inside it, with an error the script sees and a log line; the coroutine goes on to wait
// where nothing native is open.
TEST_F(FiberFixture, AWaitInsideAnyCallFromNativeCodeIsRefused) {
    test::TScratchAssets assets;
    assets.Write("waits.lua", "wait()\n");
    const char* const reads[] = {
        "callback(function() coroutine.yield() end)",
        "callback(function() pcall(wait) end)",
        "callback(function() entry(wait) end)",
        "runtext('wait()')",
        "runfile('waits.lua')",
        "readfield(setmetatable({}, { __index = function() wait() end }))",
        "readfield(setmetatable({}, { __index = function() coroutine.yield() end }))",
        "readfield(setmetatable({}, { __index = function() callback(function() wait() end) end }))",
        "readfield(setmetatable({}, { __index = function() pcall(coroutine.yield) end }))",
        "callfunction(function() wait() end)",
        "callfunction(function() callback(function() coroutine.yield() end) end)",
    };
    for (const char* read : reads) {
        SCOPED_TRACE(read);
        test::TLogCapture log;
        Start(std::string("step = 1; ") + read + "; step = 2; wait(); step = 3");
        EXPECT_EQ(Number("step"), 2);
        EXPECT_TRUE(script->IsYielded());
        EXPECT_NE(log.Text().find("[string \"function start()"), std::string::npos) << log.Text();
        EXPECT_NE(log.Text().find("cannot wait inside a table read or callback of native code"),
                  std::string::npos)
            << log.Text();
        script->Animate();
        EXPECT_EQ(Number("step"), 3);
        EXPECT_EQ(script->GetActiveChild(), nullptr);
    }
}

// The refusal is counted on the fiber that reads: another script's coroutine started from
// inside the read runs on its own fiber, and may wait.
TEST_F(FiberFixture, AnotherFiberStartedInsideANativeReadMayStillWait) {
    test::TLogCapture log;
    Start("readfield(setmetatable({}, { __index = function() startother() end })); wait()");
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(other->IsYielded());
    EXPECT_TRUE(script->IsYielded());
    other->Animate();
    EXPECT_EQ(other->GetGlobalNumber("waited"), 1);
    EXPECT_EQ(log.Text(), "");
}

// An error handler runs as the error heads for a native caller with its objects in hand: a
// script's "_ALERT" or "LuaErrorMessage" that waits is refused wherever native code hands it an
// error, the error is still logged, and the coroutine waits only where it waits itself. What a
// call meant to wait runs may still wait with those handlers in place.
TEST_F(FiberFixture, AnErrorHandlerThatWaitsIsRefusedWhereverNativeCodeCallsIt) {
    test::TScratchAssets assets;
    assets.Write("broken.lua", "x = = 1\n");
    assets.Write("waits.lua", "wait()\n");
    script->DoLuaString("framework_alert = _ALERT");
    const struct {
        const char* code;
        const char* logged;  // the error handed to the handler; null: the code waits
    } cases[] = {
        {"callback(function() error('in a callback') end)", "]:1: in a callback"},
        {"callfunction(function() error('in a handle') end)", "]:1: in a handle"},
        {"runtext('error(\"in a text\")')", "]:1: in a text"},
        {"runtext('x = = 1')", "unexpected symbol near '='"},
        {"runfile('broken.lua')", "broken.lua:1: unexpected symbol near '='"},
        {"entry(function() wait() end)", nullptr},
        {"dofile('waits.lua')", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        test::TLogCapture log;
        Start(std::string("_ALERT = function() wait() end; LuaErrorMessage = _ALERT; step = 1; ") +
              c.code + "; step = 2; wait(); step = 3");
        if (c.logged == nullptr) {
            EXPECT_EQ(Number("step"), 1);
            script->Animate();
        } else {
            EXPECT_NE(log.Text().find(c.logged), std::string::npos) << log.Text();
            EXPECT_NE(log.Text().find("cannot wait inside a table read or callback of native code"),
                      std::string::npos)
                << log.Text();
        }
        EXPECT_EQ(Number("step"), 2);
        EXPECT_TRUE(script->IsYielded());
        script->Animate();
        EXPECT_EQ(Number("step"), 3);
        EXPECT_EQ(script->GetActiveChild(), nullptr);
        script->DoLuaString("_ALERT = framework_alert; LuaErrorMessage = nil");
    }
    // The coroutine's own base call may wait anywhere below it, but not in its handler: the
    // coroutine ends with its error logged.
    test::TLogCapture log;
    EXPECT_NE(Begin("_ALERT = function() wait() end; error('at the base')"), 0);
    EXPECT_EQ(script->GetActiveChild(), nullptr);
    EXPECT_NE(log.Text().find("]:1: at the base"), std::string::npos) << log.Text();
    EXPECT_NE(log.Text().find("cannot wait inside a table read or callback of native code"),
              std::string::npos)
        << log.Text();
}

TEST_F(FiberFixture, ValuesPassBothWaysAtAWait) {
    Start("got = coroutine.yield('out') .. wait()");
    lua_State* coroutine = script->GetState();
    EXPECT_STREQ(lua_tostring(coroutine, -1), "out");  // the yielded value, as Lua leaves it
    lua_pushstring(coroutine, "in");
    ASSERT_EQ(script->Resume(1), LUA_YIELD);
    lua_pushstring(coroutine, "!");
    ASSERT_EQ(script->Resume(1), 0);
    EXPECT_EQ(script->GetGlobalString("got"), "in!");
}

TEST_F(FiberFixture, AScriptMadeCoroutineKeepsLuaYieldInsideAFiberOne) {
    Start(
        "local co = coroutine.create(function(a)"
        "  local b = coroutine.yield(a + 1); wait(); return b * 2 end)\n"
        "local ok, x = coroutine.resume(co, 1); first = x\n"
        "coroutine.yield()\n"
        "ok, y = coroutine.resume(co, 10); second = y");
    EXPECT_EQ(Number("first"), 2);
    script->Animate();  // into the inner coroutine, which waits on the fiber
    EXPECT_TRUE(script->IsYielded());
    EXPECT_EQ(Number("second"), 0);
    script->Animate();
    EXPECT_EQ(Number("second"), 20);
    EXPECT_EQ(script->GetActiveChild(), nullptr);
}

TEST_F(FiberFixture, TheWaitPointTellsADirectWaitFromADeeperOne) {
    Start("mark(); wait(); pcall(wait)");
    EXPECT_EQ(script->GetWaitPoint(), marked);
    script->Animate();
    EXPECT_TRUE(script->IsYielded());
    EXPECT_NE(script->GetWaitPoint(), marked);
}

// Lua stops nested native calls at 200 levels; on a fiber that limit must come before the
// end of the stack. The peak use measured here sizes TScript::kFiberStackSize.
TEST_F(FiberFixture, DeepRecursionThroughABoundFunctionEndsInLuasLimit) {
    test::TLogCapture log;
    script->DoLuaString("function deep(n) depth = n; callback(function() deep(n + 1) end) end");
    Start("deep(1); coroutine.yield()");
    ASSERT_NE(Coroutine(), nullptr);
    EXPECT_NE(log.Text().find("C stack overflow"), std::string::npos);
    EXPECT_GT(Number("depth"), 150);
    const std::size_t peak = Coroutine()->GetPeakStackUse();
    std::cout << "fiber stack used by the deepest recursion: " << peak << " bytes\n";
    EXPECT_LT(peak, static_cast<std::size_t>(TScript::kFiberStackSize) * 3 / 4);
}

TEST_F(FiberFixture, ACoroutineIsNeitherResumedNorDeletedFromInside) {
    Start("status = reenter(); wait(); done = 1");
    EXPECT_EQ(Number("status"), LUA_ERRRUN);
    ASSERT_NE(Coroutine(), nullptr);
    script->Animate();
    EXPECT_EQ(Number("done"), 1);
}

// The function a file returns is the rest of the file's run: failing before its first wait, the
// file has failed, saying where; failing after it, the failure is the coroutine's own.
TEST_F(FiberFixture, AFileWhoseContinuationFailsBeforeItWaitsHasFailed) {
    test::TScratchAssets assets;
    assets.Write("early.lua", "return function()\n  error('no loop')\nend\n");
    assets.Write("late.lua", "return function()\n  wait()\n  error('no loop')\nend\n");
    test::TLogCapture log;
    const int top = lua_gettop(script->GetState());
    TString failure;
    EXPECT_FALSE(script->DoFile("early.lua", &failure));
    EXPECT_EQ(failure, "early.lua:2: no loop");
    EXPECT_EQ(script->GetActiveChild(), nullptr);
    EXPECT_EQ(lua_gettop(script->GetState()), top);
    EXPECT_TRUE(script->DoFile("late.lua", &failure));
    EXPECT_TRUE(script->IsYielded());
    script->Animate();
    EXPECT_EQ(script->GetActiveChild(), nullptr);
    EXPECT_EQ(lua_gettop(script->GetState()), top);
    EXPECT_NE(log.Text().find("late.lua:3: no loop"), std::string::npos) << log.Text();
}

TEST_F(FiberFixture, DeletingASuspendedScriptUnwindsItsFiber) {
    test::TLogCapture log;
    Start(
        "note('a'); local ok = pcall(wait); note(ok and 'resumed' or 'caught'); wait();"
        " note('never')");
    EXPECT_EQ(notes, "a");
    script.reset();
    EXPECT_EQ(notes, "a");      // the ending error passes through the script's pcall
    EXPECT_EQ(log.Text(), "");  // an ending script is no fault
}

TEST(ScriptText, BytecodeIsRefusedFromEveryTextLoader) {
    test::TLogCapture log;
    TScript script;
    script.DoLuaString(
        "local code = string.dump(function() return 1 end)\n"
        "f, message = loadstring(code)\n"
        "local i = 0\n"
        "g = load(function() i = i + 1; if i == 1 then return code end end)\n"
        "plain = loadstring('return 5')()");
    EXPECT_EQ(script.GetGlobalString("f"), "");
    EXPECT_NE(script.GetGlobalString("message").Find("precompiled"), -1);
    EXPECT_EQ(script.GetGlobalString("g"), "");
    EXPECT_EQ(script.GetGlobalNumber("plain"), 5);
    script.DoLuaString("\033LuaQ");
    EXPECT_NE(log.Text().find("precompiled chunks are not accepted"), std::string::npos);
}

TEST(ScriptText, GetClosureKeepsEveryArgumentNilsIncluded) {
    TScript script;
    script.DoLuaString(
        "local f = GetClosure(function(...) count = select('#', ...); fourth = select(4, ...)"
        " end, 1, nil, nil, 4, nil)\n"
        "f()\n"
        "unpacked = select('#', toparams({1, 2, 3}))");
    EXPECT_EQ(script.GetGlobalNumber("count"), 5);
    EXPECT_EQ(script.GetGlobalNumber("fourth"), 4);
    EXPECT_EQ(script.GetGlobalNumber("unpacked"), 3);
}

TEST(ScriptText, ErrorsNameTheFileAndTheLinesThatCalled) {
    test::TScratchAssets assets;
    assets.Write("fail.lua", "local function inner()\n  error('broken')\nend\ninner()\n");
    test::TLogCapture log;
    TScript script;
    EXPECT_FALSE(script.DoFile("fail.lua"));
    const std::string text = log.Text();
    EXPECT_NE(text.find("Lua error: fail.lua:2: broken"), std::string::npos) << text;
    EXPECT_NE(text.find("\tfail.lua:4"), std::string::npos) << text;
}

// `nojit` is read once per process, so this runs in a fresh process of its own.
TEST(ScriptNoJitDeathTest, ContinuationsArePlainCoroutinesThatCannotWaitInNativeCode) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto run = [] {
        test::TScratchAssets assets;
        assets.Write("chunk.lua", "coroutine.yield()");
        test::TLogCapture log;
        TSettings::Set("nojit", "1");
        TScript script;
        script.DoLuaString("function start() return function() dofile('chunk.lua') end end");
        lua_getfield(script.GetState(), LUA_GLOBALSINDEX, "start");
        script.RunFunction(0, 1);
        const bool plain = script.GetActiveChild() == nullptr ||
                           !static_cast<TLuaThread*>(script.GetActiveChild())->IsFiber();
        const bool logged = log.Text().find("attempt to yield across metamethod/C-call boundary") !=
                            std::string::npos;
        lua_getfield(script.GetState(), LUA_GLOBALSINDEX, "jit");
        const bool noJit = lua_isnil(script.GetState(), -1);
        std::exit(IsJitDisabled() && plain && logged && noJit ? 0 : 1);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace KS50

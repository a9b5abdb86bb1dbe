/*
 * Drives script objects through their native calls, then checks the outcome through the global
 * accessors, the captured log or the Lua state itself. Each test builds its own script, so globals
 * set by one test cannot reach another. Several tests also compare the height of the Lua stack
 * before and after, because native callers share that stack and a value left behind would shift
 * what later calls find at the top.
 */
#include "core/script/script.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <string>
#include <vector>

#include "core/window/window_script.h"
#include "tests/core/script/log_capture.h"

namespace KS50 {
namespace {

TEST(Script, OpensOnlyTheAllowedLibrariesAndDefinesTheBuiltins) {
    TScript script;
    lua_State* state = script.GetState();
    const struct {
        const char* global;
        int type;
    } cases[] = {
        {"coroutine", LUA_TTABLE},
        {"package", LUA_TTABLE},
        {"table", LUA_TTABLE},
        {"string", LUA_TTABLE},
        {"io", LUA_TNIL},
        {"os", LUA_TNIL},
        {"debug", LUA_TNIL},
        {"math", LUA_TNIL},
        // A finalizer written in Lua could raise from any allocation, past every protection.
        {"newproxy", LUA_TNIL},
        {"_SCRIPT", LUA_TLIGHTUSERDATA},
        {"_ALERT", LUA_TFUNCTION},
        {"DebugOut", LUA_TFUNCTION},
        {"toparams", LUA_TFUNCTION},
        {"GetClosure", LUA_TFUNCTION},
        {"DumpTable", LUA_TFUNCTION},
    };
    for (const auto& c : cases) {
        // A missing global pushes nil rather than nothing, so the pop below is right for the
        // absent names too, and LUA_TNIL is what proves them absent.
        lua_getfield(state, LUA_GLOBALSINDEX, c.global);
        EXPECT_EQ(lua_type(state, -1), c.type) << c.global;
        lua_pop(state, 1);
    }
    EXPECT_EQ(lua_gettop(state), 0);
    EXPECT_FALSE(script.IsScheduled());
}

// f is called with no arguments, so "xyz" can come only from the three bound values in their
// order. toparams stands last in the call to select, where Lua keeps all its results, so a table
// of three gives a count of 3.
TEST(Script, GetClosureBindsArgumentsAndToparamsUnpacks) {
    TScript script;
    script.DoLuaString(
        "local f = GetClosure(function(a, b, c) return a .. b .. c end, 'x', 'y', 'z')\n"
        "joined = f()\n"
        "count = select('#', toparams({1, 2, 3}))\n"
        "DumpTable({a = {b = 1}})");
    EXPECT_EQ(script.GetGlobalString("joined"), "xyz");
    EXPECT_EQ(script.GetGlobalNumber("count"), 3);
    EXPECT_EQ(lua_gettop(script.GetState()), 0);
}

// The sources of the Lua functions among the globals of `state`.
std::vector<std::string> GlobalFunctionSources(lua_State* state) {
    std::vector<std::string> sources;
    // The nil key starts the traversal. The last lua_next pops the key and pushes nothing, which
    // leaves the stack as it was.
    lua_pushnil(state);
    while (lua_next(state, LUA_GLOBALSINDEX) != 0) {
        if (lua_isfunction(state, -1) && !lua_iscfunction(state, -1)) {
            lua_Debug info;
            // With ">" lua_getinfo pops the function it describes, so it gets a copy and the value
            // stays for the pop at the end of the round.
            lua_pushvalue(state, -1);
            if (lua_getinfo(state, ">S", &info) != 0) {
                sources.emplace_back(info.source);
            }
        }
        // Drops the value but keeps the key, which the next lua_next needs to find its place.
        lua_pop(state, 1);
    }
    return sources;
}

// Every Lua function a new script finds among its globals, a window script's library
// included, comes from a chunk the framework tells as its own; a script's own functions never
// do, whether from a file or from text.
TEST(Script, TheFrameworksOwnFunctionsAreToldFromTheScripts) {
    TScript bare;
    TWindowScript windows;
    // The cast gives both list elements the same pointer type, without which the list's type could
    // not be deduced.
    for (TScript* script : {&bare, static_cast<TScript*>(&windows)}) {
        const std::vector<std::string> sources = GlobalFunctionSources(script->GetState());
        // An empty list would let the loop below pass without checking anything.
        EXPECT_FALSE(sources.empty());
        for (const std::string& source : sources) {
            EXPECT_TRUE(IsFrameworkChunk(source.c_str())) << source;
        }
    }
    bare.DoLuaString("function from_text() end");
    lua_State* state = bare.GetState();
    const int top = lua_gettop(state);
    // Pushes the function that lua_getinfo then pops, so the height is back at top for the last
    // check.
    GetGlobalRaw(state, "from_text");
    lua_Debug info;
    ASSERT_NE(lua_getinfo(state, ">S", &info), 0);
    EXPECT_FALSE(IsFrameworkChunk(info.source)) << info.source;
    // Lua marks a chunk loaded from a file with "@" and a chosen display name with "=", so neither
    // mark alone makes a chunk the framework's.
    for (const char* source : {"@scenes/hall/scene.lua", "=saved data", "", "=", "?"}) {
        EXPECT_FALSE(IsFrameworkChunk(source)) << source;
    }
    EXPECT_FALSE(IsFrameworkChunk(nullptr));
    EXPECT_EQ(lua_gettop(state), top);
}

// Numbers and numeric strings convert both ways, while a table reads as 0 or as empty text, the
// latter being also what a missing global gives.
TEST(Script, GlobalsReadWithTheirConversions) {
    TScript script;
    script.DoLuaString("n = '12'; t = {}; s = 4.5");
    EXPECT_EQ(script.GetGlobalNumber("n"), 12);
    EXPECT_EQ(script.GetGlobalNumber("t"), 0);
    EXPECT_EQ(script.GetGlobalString("s"), "4.5");
    EXPECT_EQ(script.GetGlobalString("t"), "");
    EXPECT_EQ(script.GetGlobalString("missing"), "");
    script.SetGlobalString("greeting", "hi");
    EXPECT_EQ(script.GetGlobalString("greeting"), "hi");
    EXPECT_EQ(lua_gettop(script.GetState()), 0);
}

TEST(Script, DoLuaStringRunsNoMoreThanItsText) {
    const TString text = "a = 1; b = 2";
    const struct {
        int length;
        double b;  // 0: never set
    } cases[] = {
        {6, 0},     // "a = 1;"
        {-1, 2},    // the whole text
        {4096, 2},  // past the end: the whole text, never the memory after it
    };
    for (const auto& c : cases) {
        // A fresh script per case, or b = 2 from one case could show in another. The text is 12
        // characters long, so 4096 reaches well past its end.
        TScript script;
        script.DoLuaString(text, c.length);
        EXPECT_EQ(script.GetGlobalNumber("a"), 1) << c.length;
        EXPECT_EQ(script.GetGlobalNumber("b"), c.b) << c.length;
    }
}

TEST(Script, ParseErrorsAreLoggedAndOfferedToTheScript) {
    test::TLogCapture log;
    TScript script;
    script.DoLuaString("function LuaErrorMessage(m) seen = m end");
    // Clears the stack so that the zero heights expected below measure just the failing texts.
    lua_settop(script.GetState(), 0);
    script.DoLuaString("this is not lua");
    const std::string text = log.Text();
    EXPECT_NE(text.find("DoLuaString Lua Error: "), std::string::npos) << text;
    EXPECT_NE(text.find("when parsing this is not lua"), std::string::npos) << text;
    EXPECT_NE(script.GetGlobalString("seen").Find("when parsing"), -1);
    // The stack is left as it was found, however many texts fail: an error value left on it
    // each time would fill the few slots a native caller has, and then write past them.
    EXPECT_EQ(lua_gettop(script.GetState()), 0);
    // Each round fails once in parsing and once in running. One value left per failure would make
    // 100, far beyond the 20 free slots Lua guarantees a C function.
    for (int i = 0; i < 50; ++i) {
        script.DoLuaString("this is not lua either");
        script.DoLuaString("error('boom')");
    }
    EXPECT_EQ(lua_gettop(script.GetState()), 0);
}

TEST(Script, RunErrorsGoThroughAlertOnly) {
    test::TLogCapture log;
    TScript script;
    script.DoLuaString("error('boom')");
    const std::string text = log.Text();
    EXPECT_NE(text.find("Lua error: "), std::string::npos) << text;
    EXPECT_NE(text.find("boom"), std::string::npos) << text;
    // The parse error prefix must be absent: a run error is reported by the handler and not a
    // second time by DoLuaString.
    EXPECT_EQ(text.find("DoLuaString"), std::string::npos) << text;
}

TEST(Script, RunFunctionReportsTheStatusAndKeepsTheStackBalanced) {
    TScript script;
    lua_State* state = script.GetState();
    script.DoLuaString("function add(a, b) return a + b end function bad() error('x') end");
    lua_settop(state, 0);
    // The function goes on the stack first and its arguments above it, the order a Lua call
    // expects. RunFunction takes the argument count and then the result count, and leaves the
    // single result 5 on top.
    lua_getfield(state, LUA_GLOBALSINDEX, "add");
    lua_pushnumber(state, 2);
    lua_pushnumber(state, 3);
    ASSERT_EQ(script.RunFunction(2, 1), 0);
    EXPECT_EQ(lua_gettop(state), 1);
    EXPECT_EQ(script.PopNumber(), 5);
    lua_getfield(state, LUA_GLOBALSINDEX, "bad");
    EXPECT_NE(script.RunFunction(0, 1), 0);
    // A height of 1 also shows that PopNumber removed the 5 from the call before.
    EXPECT_EQ(lua_gettop(state), 1);  // the error value (nil: the handler logged it)
    EXPECT_TRUE(lua_isnil(state, -1));
}

TEST(Script, PackagePathIsStoredAsTextWhateverItHolds) {
    TScript script;
    EXPECT_EQ(script.GetPackagePath(), TScript::kDefaultPackagePath);
    // The quote and bracket would end a string literal if the path were pasted into Lua source,
    // and the rest would run as code. Stored as a value, it reads back from package.path
    // unchanged.
    const TString path = "a'); hacked = true; --\\?.lua";
    script.SetPackagePath(path);
    script.DoLuaString("p = package.path");
    EXPECT_EQ(script.GetGlobalString("p"), path);
    EXPECT_EQ(script.GetGlobalString("hacked"), "");
}

// The base class accepts no function, yet it still takes the offered value off the stack, so a
// caller must not pop it again after a false result.
TEST(Script, BaseInjectFunctionPopsAndRefuses) {
    TScript script;
    lua_pushnil(script.GetState());
    EXPECT_FALSE(script.InjectFunction());
    EXPECT_EQ(lua_gettop(script.GetState()), 0);
}

}  // namespace
}  // namespace KS50

#include "core/script/lua_table.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <memory>
#include <set>
#include <string>

#include "core/script/lua_bind.h"
#include "core/script/lua_function.h"
#include "core/script/script.h"
#include "tests/core/script/log_capture.h"

namespace KS50 {
namespace {

// A script with one global table `t` read through a handle.
struct TableFixture : ::testing::Test {
    void Load(const char* text) {
        script.DoLuaString(text);
        table = script.GetGlobalTable("t");
        ASSERT_NE(table, nullptr);
        top = lua_gettop(script.GetState());
    }
    void TearDown() override { EXPECT_EQ(lua_gettop(script.GetState()), top); }

    TScript script;
    std::unique_ptr<TLuaTable> table;
    int top = 0;
};

TEST_F(TableFixture, ReadsConvertAndNilGivesTheDefault) {
    Load(
        "t = {half = '3.5', sub = {}, no = false, yes = 0, flag = true, n = 5, f = print,"
        " [2] = 'two', colors = {{1, 0.5}}}");
    EXPECT_EQ(table->GetNumber("half", 9), 3.5);
    EXPECT_EQ(table->GetNumber("sub", 9), 0);  // a present non-number is 0, not the default
    EXPECT_EQ(table->GetNumber("missing", 9), 9);
    EXPECT_EQ(table->GetNumberAt(2, 9), 0);
    EXPECT_FALSE(table->GetBool("no", true));
    EXPECT_TRUE(table->GetBool("yes", false));
    EXPECT_TRUE(table->GetBool("missing", true));
    EXPECT_EQ(table->GetString("flag", "d"), "");
    EXPECT_EQ(table->GetString("n", "d"), "5");
    EXPECT_EQ(table->GetString("missing", "d"), "d");
    EXPECT_EQ(table->GetStringAt(2, "d"), "two");
    EXPECT_NE(table->GetTable("sub"), nullptr);
    EXPECT_EQ(table->GetTable("n"), nullptr);
    EXPECT_EQ(table->GetTableAt(1), nullptr);
    EXPECT_NE(table->GetFunction("f"), nullptr);
    EXPECT_EQ(table->GetFunction("sub"), nullptr);

    std::unique_ptr<TLuaTable> colors = table->GetTable("colors");
    const TVec4 fallback(9, 9, 9, 9);
    const TVec4 first = colors->GetVec4At(1, fallback);
    EXPECT_EQ(first.x, 1);
    EXPECT_EQ(first.y, 0.5f);
    EXPECT_EQ(first.z, 9);
    EXPECT_EQ(first.w, 9);
    EXPECT_EQ(colors->GetVec4At(2, fallback).x, 9);
}

TEST_F(TableFixture, WritesShowInLuaAndHandlesCopyTheirValue) {
    Load("t = {}");
    table->SetString("s", "text");
    table->SetNumber("n", 2.5);
    table->SetBool("b", true);
    table->SetStringAt(1, "first");
    table->SetNumberAt(2, 7);
    {
        TLuaTable copy(*table);
        copy.SetTable("self", table.get());
    }
    script.DoLuaString(
        "ok = t.s == 'text' and t.n == 2.5 and t.b == true and t[1] == 'first'"
        " and t[2] == 7 and t.self == t");
    EXPECT_EQ(script.GetGlobalString("ok"), "");  // a boolean reads as no text
    lua_getfield(script.GetState(), LUA_GLOBALSINDEX, "ok");
    EXPECT_TRUE(lua_toboolean(script.GetState(), -1));
    lua_pop(script.GetState(), 1);
    EXPECT_TRUE(table->IsTable());
    EXPECT_FALSE(table->IsString());
}

TEST_F(TableFixture, NextWalksEveryEntryOnce) {
    Load("t = {10, 20, x = 30}");
    std::set<std::string> seen;
    std::unique_ptr<TLuaObjectWrapper> key;
    int steps = 0;
    while (std::unique_ptr<TLuaObjectWrapper> value = table->Next(&key)) {
        ASSERT_NE(key, nullptr);
        seen.insert(key->ToString().CStr() + std::string("=") + value->ToString().CStr());
        ++steps;
    }
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(key, nullptr);
    EXPECT_EQ(seen, (std::set<std::string>{"1=10", "2=20", "x=30"}));
}

TEST(LuaHandle, TheLastHandleDeletedLetsLuaCollect) {
    TScript script;
    script.DoLuaString("weak = setmetatable({}, {__mode = 'v'}); weak[1] = {}; t = weak[1]");
    std::unique_ptr<TLuaTable> first = script.GetGlobalTable("t");
    auto second = std::make_unique<TLuaTable>(*first);
    const auto collectedAfterGc = [&script]() {
        lua_gc(script.GetState(), LUA_GCCOLLECT, 0);
        script.DoLuaString("gone = weak[1] == nil and 1 or 0");
        return script.GetGlobalNumber("gone") == 1;
    };
    script.DoLuaString("t = nil");
    first.reset();  // the global is gone and one handle left: the copy still holds it
    EXPECT_FALSE(collectedAfterGc());
    second.reset();
    EXPECT_TRUE(collectedAfterGc());
}

TEST(LuaHandle, GlobalsOfTheWrongTypeGiveNoHandle) {
    TScript script;
    script.DoLuaString("n = 3; f = function() called = 1 end");
    lua_State* state = script.GetState();
    const int top = lua_gettop(state);
    EXPECT_EQ(script.GetGlobalFunction("n"), nullptr);
    EXPECT_EQ(script.GetGlobalTable("f"), nullptr);
    EXPECT_EQ(lua_gettop(state), top);

    auto number = std::make_unique<TLuaFunction>((lua_pushnumber(state, 1), state));
    EXPECT_EQ(number->Call(0), -1);  // nothing called, nothing pushed
    EXPECT_EQ(lua_gettop(state), top);
    std::unique_ptr<TLuaFunction> f = script.GetGlobalFunction("f");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Call(0), 0);
    EXPECT_EQ(script.GetGlobalNumber("called"), 1);
}

TEST(LuaHandle, PopVec4ReadsFourEntriesRaw) {
    TScript script;
    script.DoLuaString("return {1, 2}", -1, 1);
    const TVec4 v = script.PopVec4();
    EXPECT_EQ(v.x, 1);
    EXPECT_EQ(v.y, 2);
    EXPECT_EQ(v.z, 0);
    EXPECT_EQ(v.w, 0);
    EXPECT_EQ(lua_gettop(script.GetState()), 0);
}

TEST(LuaHandle, StackGuardRestoresTheTop) {
    TScript script;
    lua_State* state = script.GetState();
    {
        TLuaStackGuard guard(state);
        lua_pushnumber(state, 1);
        lua_pushnumber(state, 2);
    }
    EXPECT_EQ(lua_gettop(state), 0);
}

// Native functions the coroutine tests bind: one keeps its table argument as given, one
// keeps a copy, one reads a field through a handle.
struct Keeper : TLuaBindable {
    void Keep(TLuaTable* table) { kept = table; }
    void Copy(TLuaTable* table) { copy = std::make_unique<TLuaTable>(*table); }
    float Read(TLuaTable* table) { return static_cast<float>(table->GetNumber("x", -1)); }

    TLuaTable* kept = nullptr;
    std::unique_ptr<TLuaTable> copy;
};

struct CoroutineFixture : ::testing::Test {
    CoroutineFixture() {
        lua_State* state = script.GetState();
        PushMemberClosure(state, &keeper, &Keeper::Keep);
        lua_setfield(state, LUA_GLOBALSINDEX, "keep");
        PushMemberClosure(state, &keeper, &Keeper::Copy);
        lua_setfield(state, LUA_GLOBALSINDEX, "copy");
        PushMemberClosure(state, &keeper, &Keeper::Read);
        lua_setfield(state, LUA_GLOBALSINDEX, "read");
        // Native code finds the script through the registry, not through this global.
        script.DoLuaString("weak = setmetatable({}, {__mode = 'v'}); _SCRIPT = nil");
    }
    // Runs a global function whose continuation becomes the script's coroutine.
    void Start(const char* name) {
        lua_getfield(script.GetState(), LUA_GLOBALSINDEX, name);
        ASSERT_EQ(script.RunFunction(0, 1), 0);
    }
    // Whether weak[index] was collected; asked through the API, as a call from native code
    // would itself free the argument handles.
    bool Collected(int index) {
        lua_State* state = script.GetMainState();
        lua_gc(state, LUA_GCCOLLECT, 0);
        lua_getfield(state, LUA_GLOBALSINDEX, "weak");
        lua_rawgeti(state, -1, index);
        const bool gone = lua_isnil(state, -1);
        lua_pop(state, 2);
        return gone;
    }

    TScript script;
    Keeper keeper;
};

TEST_F(CoroutineFixture, AHandleFromAFinishedCoroutineStillReads) {
    script.DoLuaString(
        "function dialog() return function() copy({x = 5}); coroutine.yield() end end");
    Start("dialog");
    ASSERT_NE(keeper.copy, nullptr);
    while (script.IsScheduled()) {
        script.Animate();
    }
    EXPECT_EQ(script.GetActiveChild(), nullptr);
    // The coroutine is collected; a handle kept on its thread would now point nowhere.
    lua_gc(script.GetMainState(), LUA_GCCOLLECT, 0);
    EXPECT_EQ(keeper.copy->GetNumber("x", 0), 5);
}

TEST_F(CoroutineFixture, ATableArgumentDiesAtTheNextResumeACopyLives) {
    script.DoLuaString(
        "function walk() return function()"
        "  local t = {x = 1}; weak[1] = t; keep(t); t = nil\n"
        "  coroutine.yield()\n"
        "  local u = {x = 2}; weak[2] = u; copy(u); u = nil\n"
        "  coroutine.yield()\n"
        "end end");
    Start("walk");
    ASSERT_NE(keeper.kept, nullptr);
    EXPECT_EQ(keeper.kept->GetNumber("x", 0), 1);  // valid until the next resume
    EXPECT_FALSE(Collected(1));
    script.Animate();  // frees the argument handle, then runs to the copy
    EXPECT_TRUE(Collected(1));
    ASSERT_NE(keeper.copy, nullptr);
    script.Animate();
    EXPECT_FALSE(Collected(2));  // the copy holds the second table
    EXPECT_EQ(keeper.copy->GetNumber("x", 0), 2);
    keeper.copy.reset();
    EXPECT_TRUE(Collected(2));
}

TEST_F(CoroutineFixture, AMetamethodErrorInAHandleReadStaysInTheRunningCoroutine) {
    test::TLogCapture log;
    script.DoLuaString(
        "boom = setmetatable({}, {__index = function() error('no such field') end})\n"
        "function reading() return function() coroutine.yield(); read(boom) end end");
    Start("reading");
    script.Animate();  // the error ends the coroutine, not the program
    EXPECT_EQ(script.GetActiveChild(), nullptr);
    EXPECT_NE(log.Text().find("no such field"), std::string::npos);
    // The main thread is untouched and still works.
    script.DoLuaString("after = 1");
    EXPECT_EQ(script.GetGlobalNumber("after"), 1);
}

// A failed call is reported through "_ALERT" and leaves nothing on the stack it was made on:
// a value left by each failure piles up until the stack overflows (a save that calls a failing
// serialiser every time it runs).
TEST_F(CoroutineFixture, AFailedCallLeavesNoValueBehind) {
    test::TLogCapture log;
    script.DoLuaString(
        "function failing() error('serialiser broke') end\n"
        "function waiting() return function() coroutine.yield() end end");
    std::unique_ptr<TLuaFunction> failing = script.GetGlobalFunction("failing");
    ASSERT_NE(failing, nullptr);
    for (const bool coroutineWaits : {false, true}) {
        SCOPED_TRACE(coroutineWaits ? "while the coroutine waits" : "with no coroutine");
        if (coroutineWaits) {
            Start("waiting");
            ASSERT_TRUE(script.IsYielded());
        }
        lua_State* state = script.GetState();
        const int top = lua_gettop(state);
        for (int call = 0; call < 3; ++call) {
            EXPECT_NE(failing->Call(0), 0);
        }
        EXPECT_EQ(script.GetState(), state);
        EXPECT_EQ(lua_gettop(state), top);
    }
    EXPECT_NE(log.Text().find("serialiser broke"), std::string::npos);

    // A function on a state no script owns goes the same way.
    lua_State* bare = luaL_newstate();
    luaL_dostring(bare, "function failing() error('bare') end");
    lua_getfield(bare, LUA_GLOBALSINDEX, "failing");
    {
        TLuaFunction onBare(bare);
        EXPECT_NE(onBare.Call(0), 0);
        EXPECT_EQ(lua_gettop(bare), 0);
    }
    lua_close(bare);
}

}  // namespace
}  // namespace KS50

/*
 * Checks how C++ functions and methods pushed as Lua closures convert their arguments and results.
 * Each test opens its own state, stores a closure under a global name and runs a short chunk that
 * calls it. What arrived in C++ is read from the file's globals or the bound object, and what came
 * back is read from Lua globals.
 */
#include "core/script/lua_bind.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <memory>

namespace KS50 {
namespace {

// Owns a bare Lua state with the standard libraries open and closes it at the end of the test.
// Tests declare it before the objects they bind, so those objects are destroyed first, while
// closures bound to them still exist in the state.
struct LuaState {
    LuaState() : state(luaL_newstate()) { luaL_openlibs(state); }
    ~LuaState() { lua_close(state); }
    // Runs a chunk; returns the error text, or "" on success.
    std::string Run(const char* text) {
        if (luaL_dostring(state, text) != 0) {
            // Copied before the pop, since Lua may free the text once it is off the stack.
            std::string error = lua_tostring(state, -1);
            lua_pop(state, 1);
            return error;
        }
        return "";
    }
    lua_State* state;
};

// Plain function pointers carry no state of their own, so the recorders leave their argument in
// globals for the test to read.
int lastInt;
int RecordInt(int value) {
    lastInt = value;
    return value / 2;
}

TString lastText;
void RecordText(TString text) {
    lastText = text;
}

bool lastBool;
void RecordBool(bool value) {
    lastBool = value;
}

float firstFloat(float value) {
    return value;
}

TEST(LuaBind, IntArgumentsTruncateTowardZeroAndMissingReadsZero) {
    LuaState lua;
    PushFunctionClosure(lua.state, &RecordInt);
    lua_setfield(lua.state, LUA_GLOBALSINDEX, "random");
    // Fractions are cut toward zero, so -2.9 gives -2 and not -3; a numeric string converts, and a
    // number too large for int stops at the greatest int.
    const struct {
        const char* call;
        int expected;
    } cases[] = {
        {"r = random(2.9)", 2}, {"r = random(-2.9)", -2},          {"r = random('7')", 7},
        {"r = random()", 0},    {"r = random(1e300)", 2147483647},
    };
    for (const auto& c : cases) {
        // A value no case expects, so a call that never reached RecordInt can't pass on the
        // previous case's result.
        lastInt = 12345;
        ASSERT_EQ(lua.Run(c.call), "") << c.call;
        EXPECT_EQ(lastInt, c.expected) << c.call;
    }
    ASSERT_EQ(lua.Run("r = random(21)"), "");
    lua_getfield(lua.state, LUA_GLOBALSINDEX, "r");
    // RecordInt halves 21 in integer arithmetic, so Lua receives 10 and not 10.5.
    EXPECT_EQ(lua_tonumber(lua.state, -1), 10);
}

TEST(LuaBind, TextAndBoolConversions) {
    LuaState lua;
    PushFunctionClosure(lua.state, &RecordText);
    lua_setfield(lua.state, LUA_GLOBALSINDEX, "text");
    PushFunctionClosure(lua.state, &RecordBool);
    lua_setfield(lua.state, LUA_GLOBALSINDEX, "flag");

    ASSERT_EQ(lua.Run("text(5)"), "");
    EXPECT_EQ(lastText, "5");
    ASSERT_EQ(lua.Run("text({})"), "");
    // A table has no text form here and arrives as empty text; the call itself doesn't fail.
    EXPECT_EQ(lastText, "");
    ASSERT_EQ(lua.Run("text('a\\0b')"), "");
    // The zero byte in the middle is kept: the text is passed by length and not cut at the first
    // zero.
    EXPECT_EQ(lastText.ByteLength(), 3);

    // Lua's own truth rule applies: 0 is true, and only nil, false or a missing argument read as
    // false.
    ASSERT_EQ(lua.Run("flag(0)"), "");
    EXPECT_TRUE(lastBool);
    ASSERT_EQ(lua.Run("flag(nil)"), "");
    EXPECT_FALSE(lastBool);
    ASSERT_EQ(lua.Run("flag()"), "");
    EXPECT_FALSE(lastBool);
}

TEST(LuaBind, VoidReturnsNothingAndExtraArgumentsAreIgnored) {
    LuaState lua;
    PushFunctionClosure(lua.state, &RecordText);
    lua_setfield(lua.state, LUA_GLOBALSINDEX, "text");
    PushFunctionClosure(lua.state, &firstFloat);
    lua_setfield(lua.state, LUA_GLOBALSINDEX, "same");
    ASSERT_EQ(lua.Run("n = select('#', text('x')); f = same(1.5, 9)"), "");
    lua_getfield(lua.state, LUA_GLOBALSINDEX, "n");
    // select counts the results passed to it, so 0 tells no result at all from a single nil, which
    // would count as 1.
    EXPECT_EQ(lua_tonumber(lua.state, -1), 0);
    lua_getfield(lua.state, LUA_GLOBALSINDEX, "f");
    // 1.5 is exact in a float, so the trip through float and back compares equal.
    EXPECT_EQ(lua_tonumber(lua.state, -1), 1.5);
}

struct Counter : TLuaBindable {
    int total = 0;
    int Add(int amount) { return total += amount; }
    TString Name() const { return "counter"; }
};

TEST(LuaBind, MemberClosuresCallTheirOwnObject) {
    LuaState lua;
    Counter first;
    Counter second;
    PushMemberClosure(lua.state, &first, &Counter::Add);
    lua_setfield(lua.state, LUA_GLOBALSINDEX, "addFirst");
    PushMemberClosure(lua.state, &second, &Counter::Add);
    lua_setfield(lua.state, LUA_GLOBALSINDEX, "addSecond");
    PushMemberClosure(lua.state, &first, &Counter::Name);
    lua_setfield(lua.state, LUA_GLOBALSINDEX, "name");
    ASSERT_EQ(lua.Run("addFirst(2); addFirst(3); addSecond(10); n = name()"), "");
    // Two closures over the same method keep separate objects: 2 + 3 reaches first, and 10 reaches
    // only second.
    EXPECT_EQ(first.total, 5);
    EXPECT_EQ(second.total, 10);
    lua_getfield(lua.state, LUA_GLOBALSINDEX, "n");
    EXPECT_STREQ(lua_tostring(lua.state, -1), "counter");
}

TEST(LuaBind, ExtraUpvaluesDoNotDisplaceTheBinding) {
    LuaState lua;
    // This value becomes an extra upvalue of the closure; the count of 1 passed below makes the
    // push take it off the stack, which the check for an empty stack confirms.
    lua_pushinteger(lua.state, 77);
    PushFunctionClosure(lua.state, &RecordInt, 1);
    lua_setfield(lua.state, LUA_GLOBALSINDEX, "random");
    EXPECT_EQ(lua_gettop(lua.state), 0);
    ASSERT_EQ(lua.Run("random(4)"), "");
    EXPECT_EQ(lastInt, 4);
}

struct Settings : TLuaBindable {
    // A raw method reads its own arguments and pushes its own results.
    int Pair(lua_State* state) {
        lua_pushnumber(state, lua_tonumber(state, 1) + offset);
        lua_pushstring(state, "second");
        // The number of pushed values that Lua takes as results.
        return 2;
    }
    // A table argument and a text after it.
    TString Field(TLuaTable* table, TString key) { return table->GetString(key.CStr(), "none"); }
    int offset = 100;
};

// Field calls GetString on its table without a null check, so a nil argument must still arrive as
// a handle that answers with the default. The three calls give 'y', 'none' and 'none', joined as
// "ynonenone".
TEST(LuaBind, RawMethodsAndTableArguments) {
    LuaState lua;
    Settings settings;
    LuaPushMethod(lua.state, &settings, &Settings::Pair);
    lua_setfield(lua.state, LUA_GLOBALSINDEX, "pair");
    PushMemberClosure(lua.state, &settings, &Settings::Field);
    lua_setfield(lua.state, LUA_GLOBALSINDEX, "field");
    // On a state no script made, the argument's handle lives for the call only.
    ASSERT_EQ(lua.Run("a, b = pair(1)\n"
                      "v = field({x = 'y'}, 'x') .. field(nil, 'x') .. field({}, 'x')"),
              "");
    lua_getfield(lua.state, LUA_GLOBALSINDEX, "a");
    // 1 from the script plus the object's offset of 100, which shows the raw method ran on
    // settings.
    EXPECT_EQ(lua_tonumber(lua.state, -1), 101);
    lua_getfield(lua.state, LUA_GLOBALSINDEX, "b");
    EXPECT_STREQ(lua_tostring(lua.state, -1), "second");
    lua_getfield(lua.state, LUA_GLOBALSINDEX, "v");
    EXPECT_STREQ(lua_tostring(lua.state, -1), "ynonenone");
}

}  // namespace
}  // namespace KS50

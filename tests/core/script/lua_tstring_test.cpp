/*
 * Checks how text crosses between TString and a Lua stack in both directions: its length, embedded
 * zero bytes, empty text and values that are not strings. Each test gets a bare Lua state of its
 * own, opened before it and closed after it, with no libraries loaded. Values are pushed first and
 * then read back by stack index.
 */
#include "core/script/lua_tstring.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>

#include "core/text/string.h"

namespace KS50 {
namespace {

class LuaTStringTest : public ::testing::Test {
protected:
    void SetUp() override { m_state = luaL_newstate(); }
    void TearDown() override { lua_close(m_state); }
    lua_State* m_state = nullptr;
};

TEST_F(LuaTStringTest, EmbeddedZeroByteSurvivesTheRoundTrip) {
    // The zero sits in second place, so code that measured this as a C string would stop at length
    // 1 instead of 5.
    const char bytes[] = {'a', '\0', 'b', '\xc3', '\xa9'};
    lua_push_tstring(m_state, TString(bytes, 5));

    size_t length = 0;
    const char* pushed = lua_tolstring(m_state, -1, &length);
    ASSERT_EQ(length, 5u);
    EXPECT_EQ(std::string(pushed, length), std::string(bytes, 5));

    TString back = lua_get_tstring(m_state, -1);
    ASSERT_EQ(back.ByteLength(), 5);
    EXPECT_EQ(std::string(back.CStr(), 5), std::string(bytes, 5));
}

TEST_F(LuaTStringTest, EmptyTextPushesAnEmptyString) {
    lua_push_tstring(m_state, TString());
    ASSERT_EQ(lua_type(m_state, -1), LUA_TSTRING);
    EXPECT_EQ(lua_objlen(m_state, -1), 0u);
}

TEST_F(LuaTStringTest, NumberBecomesItsTextOtherTypesGiveEmpty) {
    lua_pushnumber(m_state, 42);
    lua_pushnil(m_state);
    lua_newtable(m_state);
    lua_pushboolean(m_state, 1);

    EXPECT_EQ(lua_get_tstring(m_state, 1), TString("42"));
    // Read without making a string on the state, which could be refused and raise.
    EXPECT_EQ(lua_type(m_state, 1), LUA_TNUMBER);
    // Lua's own conversion is the reference: fractions, a huge negative and a large whole number
    // must give exactly its text.
    for (const double number : {0.1, -1e300, 1.0 / 3, 2e15}) {
        lua_pushnumber(m_state, number);
        EXPECT_EQ(lua_get_tstring(m_state, -1), TString(lua_tostring(m_state, -1)));
        lua_pop(m_state, 1);
    }
    EXPECT_TRUE(lua_get_tstring(m_state, 2).IsEmpty());
    EXPECT_TRUE(lua_get_tstring(m_state, 3).IsEmpty());
    EXPECT_TRUE(lua_get_tstring(m_state, 4).IsEmpty());
    EXPECT_TRUE(lua_get_tstring(m_state, 9).IsEmpty());  // beyond the stack: none
}

}  // namespace
}  // namespace KS50

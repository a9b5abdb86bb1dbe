/*
 * Checks that Lua chunks built into the program are found by their full file name, hold bytecode,
 * and load and run without a file.
 */
#include "core/script/builtin_chunks.h"

#include <gtest/gtest.h>
#include <lua.hpp>

namespace KS50 {
namespace {

TEST(BuiltinChunks, AreEmbeddedAsStrippedBytecode) {
    const TBuiltinChunk* chunk = FindBuiltinChunk("gScreenInit.lua");
    ASSERT_NE(chunk, nullptr);
    // Stops the test before the byte reads below if the chunk is too short.
    ASSERT_GT(chunk->size, 4u);
    EXPECT_EQ(chunk->bytes[0], 0x1b);  // Lua's bytecode signature
    EXPECT_EQ(chunk->bytes[1], 'L');
    EXPECT_EQ(FindBuiltinChunk("gScreenInit"), nullptr);
}

TEST(BuiltinChunks, LoadFromMemoryUnderTheirChunkName) {
    lua_State* state = luaL_newstate();
    luaL_openlibs(state);
    ASSERT_EQ(LoadBuiltinChunk(state, "gScreenInit.lua", "gScreenInit"), 0);
    // The load leaves the compiled function on the stack; this call consumes it and runs it, which
    // defines the global read next.
    ASSERT_EQ(lua_pcall(state, 0, 0, 0), 0);
    lua_getfield(state, LUA_GLOBALSINDEX, "kCenter");
    EXPECT_EQ(lua_tonumber(state, -1), 80000);
    lua_close(state);
}

TEST(BuiltinChunks, AMissingChunkLeavesAMessage) {
    lua_State* state = luaL_newstate();
    // A failed load pushes its message where the function would have been.
    EXPECT_EQ(LoadBuiltinChunk(state, "nothing.lua"), LUA_ERRFILE);
    EXPECT_STREQ(lua_tostring(state, -1), "no built-in Lua chunk named nothing.lua");
    lua_close(state);
}

}  // namespace
}  // namespace KS50

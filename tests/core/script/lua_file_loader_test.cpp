#include "core/script/lua_file_loader.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/files/file_index.h"
#include "core/script/script.h"
#include "tests/core/script/scratch_assets.h"

namespace KS50 {
namespace {

// Script files in a scratch assets folder, run by a TScript.
class LuaFileLoaderTest : public ::testing::Test {
protected:
    void Write(const std::string& name, const std::string& text) { assets_.Write(name, text); }
    // Runs Lua text and returns the global "result" as text.
    std::string Run(const char* text) {
        script_.DoLuaString(text);
        lua_settop(script_.GetState(), 0);
        return script_.GetGlobalString("result").CStr();
    }

    test::TScratchAssets assets_;
    TScript script_;
};

TEST_F(LuaFileLoaderTest, DofileAndLoadfileReadVirtualNames) {
    Write("Scripts/Main.lua", "#!/ignored first line\nreturn 40 + 2");
    EXPECT_EQ(Run("result = dofile('scripts/main.lua')"), "42");
    EXPECT_EQ(Run("result = loadfile('SCRIPTS/MAIN.LUA')()"), "42");
    EXPECT_EQ(Run("local f, message = loadfile('missing.lua'); result = message"),
              "cannot open missing.lua: not found");
}

TEST_F(LuaFileLoaderTest, LineNumbersSurviveASkippedFirstLine) {
    Write("bad.lua", "#!shebang\n\nerror('here')");
    EXPECT_EQ(Run("local ok, message = pcall(dofile, 'bad.lua'); result = message"),
              "bad.lua:3: here");
}

TEST_F(LuaFileLoaderTest, RequireSearchesThePackagePathInTheFileIndex) {
    Write("scripts/tools/helper.lua", "return { value = 'found' }");
    EXPECT_EQ(Run("result = require('tools.helper').value"), "found");
    EXPECT_EQ(Run("local ok, message = pcall(require, 'nowhere'); result = message"),
              "module 'nowhere' not found:\n\tno field package.preload['nowhere']"
              "\n\tno file 'nowhere.lua'\n\tno file 'scripts/nowhere.lua'"
              "\n\tno file '../nowhere.lua'\n\tno file '../../nowhere.lua'");
}

TEST_F(LuaFileLoaderTest, PrecompiledChunksAndNativeModulesAreRefused) {
    Write("compiled.lua", std::string("\033Lua") + std::string(20, '\0'));
    EXPECT_EQ(Run("local f, message = loadfile('compiled.lua'); result = message"),
              "cannot read compiled.lua: precompiled chunks are not accepted");
    EXPECT_EQ(Run("result = tostring(package.loadlib('libc.so.6', 'puts'))"), "nil");
    EXPECT_EQ(Run("result = #package.loaders .. package.cpath"), "2");
}

// `load` over a reader function: pieces split anywhere, numbers among them, an empty piece or
// nil as the end, and the refusals come back as (nil, message).
TEST_F(LuaFileLoaderTest, LoadReadsTheReadersPieces) {
    const struct {
        const char* pieces;
        const char* result;
    } cases[] = {
        {"{'return 4', '2 + ', 1}", "43"},
        {"{'return 1', '', 'error()'}", "1"},
        {"{'', 'return 1'}", "nothing"},
        {"{'\\027Lua', 'return 1'}", "precompiled chunks are not accepted"},
        {"{'return 1', {}}", "reader function must return a string"},
        {"{'return (', ')'}", "(load):1: unexpected symbol near ')'"},
    };
    for (const auto& c : cases) {
        const std::string text =
            std::string("local pieces, n = ") + c.pieces +
            ", 0\n"
            "local f, message = load(function() n = n + 1 return pieces[n] end)\n"
            "if f then result = f() or 'nothing' else result = message end";
        EXPECT_EQ(Run(text.c_str()), c.result) << c.pieces;
    }
    EXPECT_EQ(Run("result = select(2, pcall(load, function() error('from the reader', 0) end))"),
              "from the reader");
}

// The Lua allocations of a state, in bytes grown, counted from the start.
size_t gGrown = 0;
void* CountingAllocate(void*, void* block, size_t oldSize, size_t newSize) {
    if (newSize == 0) {
        std::free(block);
        return nullptr;
    }
    gGrown += newSize > oldSize ? newSize - oldSize : 0;
    return std::realloc(block, newSize);
}

int Grown(lua_State* state) {
    lua_pushnumber(state, static_cast<lua_Number>(gGrown));
    return 1;
}

// A text in many pieces is read once: what `load` allocates stays a small multiple of the
// text, however many pieces it comes in. Joining each piece onto all read before it copies
// the text's square.
TEST(LuaFileLoader, LoadAllocatesInProportionToTheText) {
    lua_State* state = lua_newstate(&CountingAllocate, nullptr);
    ASSERT_NE(state, nullptr);
    luaL_openlibs(state);
    InstallLuaFileLoaders(state);
    lua_register(state, "grown", &Grown);
    const char* script =
        "local piece = '--' .. string.rep('x', 97) .. '\\n'\n"  // 100 bytes of comment
        "local n = 0\n"
        "local function reader()\n"
        "  n = n + 1\n"
        "  if n <= 2000 then return piece elseif n == 2001 then return 'return 42' end\n"
        "end\n"
        "local before = grown()\n"
        "local f = load(reader)\n"
        "used = grown() - before\n"
        "result = f()\n";
    ASSERT_EQ(luaL_dostring(state, script), 0) << lua_tostring(state, -1);
    lua_getglobal(state, "result");
    EXPECT_EQ(lua_tonumber(state, -1), 42);
    lua_getglobal(state, "used");
    EXPECT_LT(lua_tonumber(state, -1), 4 * 200000);
    lua_close(state);
}

TEST(LuaFileLoader, NullNameIsAFileError) {
    TScript script;
    EXPECT_EQ(LoadLuaFile(script.GetState(), nullptr), LUA_ERRFILE);
    EXPECT_STREQ(lua_tostring(script.GetState(), -1), "can't open NULL filename");
}

}  // namespace
}  // namespace KS50

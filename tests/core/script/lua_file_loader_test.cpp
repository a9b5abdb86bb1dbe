#include "core/script/lua_file_loader.h"

#include <gtest/gtest.h>

#include <lua.hpp>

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

TEST(LuaFileLoader, NullNameIsAFileError) {
    TScript script;
    EXPECT_EQ(LoadLuaFile(script.GetState(), nullptr), LUA_ERRFILE);
    EXPECT_STREQ(lua_tostring(script.GetState(), -1), "can't open NULL filename");
}

}  // namespace
}  // namespace KS50

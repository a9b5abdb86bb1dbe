// A short road of the program on its shipped assets, headless, played by an input script
// (tools/play_guarded_road.txt) while the game's script guards its globals: a notice at the
// start, the first start's name, a level change (which saves), the pause screen, Main menu
// (which saves), Play again and the desktop's close. The guard raises on every global that is
// not there when native code reads or writes it, and on the names native code registers when a
// script reaches them once they are gone: native code must read and write its globals raw.
// Outside a protected call a raise ends the program; inside one it fails what that call did and
// the road goes on, so the guard keeps what it met and the test expects nothing there. An asset
// list that guards its own globals and the game-state functions (one of them taken away by the
// script) run under it too.
#include <gtest/gtest.h>

#include <lua.hpp>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "core/debug/log.h"
#include "core/files/file_index.h"
#include "core/script/script.h"
#include "core/settings/settings.h"
#include "game/windows/app_layer.h"
#include "game/windows/game_entry.h"
#include "port/input/input_script.h"
#include "tests/game/support/game_run.h"
#include "tests/platform/wiring/run_fixture.h"
#include "tests/port/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// What the guard knows and saw.
struct guard_record {
    // The names native code registered: every native function found among the globals.
    std::set<std::string> registered;
    // Globals native code reached through the guard, and registered ones scripts reached
    // after they went.
    std::vector<std::string> native_reached;
    std::vector<std::string> script_reached;
    std::string data_folder;
    bool installed = false;
};
guard_record& Guard() {
    static guard_record record;
    return record;
}

// Whether the global access that called the metamethod was made by Lua code: level 0 is the
// metamethod, level 1 the function that made the access. Native code running at no level, or
// called from a script, is not Lua code.
bool MadeByScript(lua_State* state) {
    lua_Debug record;
    return lua_getstack(state, 1, &record) != 0 && lua_getinfo(state, "S", &record) != 0 &&
           std::strcmp(record.what, "C") != 0;
}

// Raises (a Lua error) when the access is refused, else returns. Nothing with a destructor may
// be alive across the raise: Lua's error jumps over the frames here without unwinding them, and
// a string kept there would be left behind.
void Check(lua_State* state) {
    const char* name = lua_type(state, 2) == LUA_TSTRING ? lua_tostring(state, 2) : "(not a name)";
    if (!MadeByScript(state)) {
        Guard().native_reached.push_back(name);
        luaL_error(state, "guarded global %s reached by native code", name);
    }
    if (Guard().registered.count(name) != 0) {
        Guard().script_reached.push_back(name);
        luaL_error(state, "guarded global %s reached after it went", name);
    }
}

int GuardIndex(lua_State* state) {
    Check(state);
    return 0;
}

int GuardNewIndex(lua_State* state) {
    Check(state);
    lua_settop(state, 3);
    lua_rawset(state, 1);
    return 0;
}

// Adds the native functions now among the globals to the guarded names.
void GatherRegistered(lua_State* state) {
    lua_pushnil(state);
    while (lua_next(state, LUA_GLOBALSINDEX) != 0) {
        if (lua_iscfunction(state, -1) && lua_type(state, -2) == LUA_TSTRING) {
            Guard().registered.insert(lua_tostring(state, -2));
        }
        lua_pop(state, 1);
    }
}

void InstallGuard(lua_State* state) {
    GatherRegistered(state);
    lua_newtable(state);
    lua_pushcfunction(state, &GuardIndex);
    lua_setfield(state, -2, "__index");
    lua_pushcfunction(state, &GuardNewIndex);
    lua_setfield(state, -2, "__newindex");
    lua_setmetatable(state, LUA_GLOBALSINDEX);
    Guard().installed = true;
}

// A list that guards its own globals and names no table for the loader.
constexpr const char* kGuardedList =
    "setmetatable(_G, {"
    " __index = function(_, name) error('undeclared global ' .. tostring(name), 2) end,"
    " __newindex = function(_, name) error('assignment to undeclared ' .. tostring(name), 2)"
    " end})\n";

bool InitGuarded(const char* command_line) {
    const bool started = game_init(command_line);
    KS50::TScript* script = app_layer().script;
    if (!started || script == nullptr) {
        return started;
    }
    lua_State* state = script->GetState();
    InstallGuard(state);
    // A script took one of the game-state functions away: its end clears a name not there.
    lua_pushnil(state);
    KS50::SetGlobalRaw(state, "QueryJumpToMenu");
    script->DoLuaString(
        "_SetState('guarded_road', '1') guarded_state = GetState('guarded_road')"
        " Load('user:guarded_list.lua', 'missing')");
    return started;
}

void DrawGuarded() {
    game_draw();
    if (KS50::TScript* script = app_layer().script) {
        GatherRegistered(script->GetState());
    }
}

bool InitFindingTheFolder(const char* command_line) {
    const bool started = game_init(command_line);
    Guard().data_folder = KS50::GetFileSystemRoots().user.CStr();
    return started;
}

int RunGame(bool (*init)(const char*), void (*draw)(), const char* command_line) {
    return game_test::RunGame({command_line, init, draw});
}

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct GuardedRoad : wiring_test::FrameworkRun {
    void SetUp() override {
        FrameworkRun::SetUp();
        setenv("XDG_DATA_HOME", (fs::path(scratch.Path()) / "data").c_str(), 1);
        Guard() = guard_record();
    }
    void TearDown() override {
        unsetenv(port::InputScript::kVariable);
        FrameworkRun::TearDown();
        KS50::TSettings::Clear();
    }

    port_test::TempFolder scratch;
};

TEST_F(GuardedRoad, NoGuardedGlobalIsReachedAndTheProgramEndsWell) {
    // A first run finds the data folder, where the players' file is then left damaged and the
    // guarded list is put.
    ASSERT_EQ(RunGame(&InitFindingTheFolder, &game_draw, "--multiple options=quitafterframe=2"), 0);
    const fs::path folder = Guard().data_folder;
    ASSERT_FALSE(folder.empty());
    std::ofstream(folder / "prefsdb.dat", std::ios::binary | std::ios::trunc)
        << std::string(8192, '\x55');
    std::ofstream(folder / "guarded_list.lua") << kGuardedList;

    const std::string road =
        fs::weakly_canonical(KS50_TEST_DATA "/../../tools/play_guarded_road.txt").string();
    setenv(port::InputScript::kVariable, road.c_str(), 1);
    const int status = RunGame(&InitGuarded, &DrawGuarded, "--multiple options=first_scene=save_a");
    unsetenv(port::InputScript::kVariable);
    const std::string log = ReadAll(KS50::GetLogPath().CStr());
    EXPECT_EQ(status, 0) << log;
    ASSERT_TRUE(Guard().installed);
    // The guarded set came from the code: the window system's, the game's and the board's.
    for (const char* name : {"PushModal", "quit_confirmation", "GetState", "skip_set_w_table"}) {
        EXPECT_EQ(Guard().registered.count(name), 1u) << name;
    }
    // Outside a protected call a raise would have ended the program at once; inside one it
    // only fails what that call did, and the road goes on to end well. The guard's lists are
    // then all that tells it.
    EXPECT_EQ(Guard().native_reached, std::vector<std::string>{})
        << "guarded globals reached by native code";
    EXPECT_EQ(Guard().script_reached, std::vector<std::string>{})
        << "guarded globals reached by a script after they went";
    EXPECT_NE(log.find("TAssetLoader: missing names no table in user:guarded_list.lua"),
              std::string::npos);
}

}  // namespace

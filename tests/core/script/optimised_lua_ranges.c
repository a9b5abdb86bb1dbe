/* Runs hostile_ranges.lua (its path the one argument) on a Lua compiled with the Release
 * program's optimisation and Lua's own flags (CMakeLists.txt): the test build's Lua is
 * sanitized and barely optimised, so a check that only an optimiser drops holds there and
 * would hide a crash of the program players run. A segmentation fault fails the test as
 * surely as a failed case. Opens the libraries scripts get. */
#include <stdio.h>

#include "lauxlib.h"
#include "lua.h"
#include "lualib.h"

static int OpenLibraries(lua_State* state) {
    static const luaL_Reg kLibraries[] = {
        {"", luaopen_base}, {LUA_TABLIBNAME, luaopen_table}, {LUA_STRLIBNAME, luaopen_string}};
    for (size_t i = 0; i < sizeof(kLibraries) / sizeof(kLibraries[0]); ++i) {
        lua_pushcfunction(state, kLibraries[i].func);
        lua_pushstring(state, kLibraries[i].name);
        lua_call(state, 1, 0);
    }
    return 0;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s hostile_ranges.lua\n", argv[0]);
        return 2;
    }
    lua_State* state = luaL_newstate();
    if (state == NULL || lua_cpcall(state, &OpenLibraries, NULL) != 0) {
        fprintf(stderr, "no Lua state\n");
        return 1;
    }
    int failed = 1;
    if (luaL_loadfile(state, argv[1]) != 0 || lua_pcall(state, 0, 1, 0) != 0) {
        fprintf(stderr, "%s\n", lua_tostring(state, -1));
    } else if (lua_type(state, -1) != LUA_TSTRING) {
        fprintf(stderr, "%s returned no text\n", argv[1]);
    } else if (lua_objlen(state, -1) > 0) {
        fprintf(stderr, "%s\n", lua_tostring(state, -1));
    } else {
        printf("every hostile range was refused or answered soundly\n");
        failed = 0;
    }
    lua_close(state);
    return failed;
}

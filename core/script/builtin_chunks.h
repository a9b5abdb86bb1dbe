// The Lua chunks built into the program: Lua sources in core/<concern>/lua/ compiled by the
// build with `luac5.1 -s` and embedded as bytecode (see CMakeLists.txt). They are the only
// bytecode the framework ever loads, as Lua's bytecode loader trusts its input; everything
// read from files or data goes through LoadLuaText, which refuses bytecode.
#pragma once

#include <cstddef>

struct lua_State;

namespace KS50 {

struct TBuiltinChunk {
    const char* name;  // the source's file name, e.g. "assetloadersupport.lua"
    const unsigned char* bytes;
    std::size_t size;
};

// The embedded chunk compiled from the file of that name, or null.
const TBuiltinChunk* FindBuiltinChunk(const char* fileName);

// Loads the embedded chunk of that file name as a function under `chunkName` (null: the file
// name) and leaves it on the stack; 0 on success. On failure leaves a message instead and
// returns the loader's status, LUA_ERRFILE when there is no such chunk.
int LoadBuiltinChunk(lua_State* state, const char* fileName, const char* chunkName = nullptr);

}  // namespace KS50

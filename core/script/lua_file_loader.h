// Lua's file loading through the framework's virtual file system: `dofile`, `loadfile` and
// the Lua-file searcher of `require` read virtual names (assets, packs, "user:" and the other
// prefixes), never the host's files directly.
#pragma once

struct lua_State;

namespace KS50 {

// Compiles a script file named by a virtual name and leaves the function on the stack, with
// the chunk name "@" and the name. On failure leaves a message instead and returns the
// file-error status (LUA_ERRFILE) or the parser's status. A first line starting with "#" is
// skipped (keeping the line count). Precompiled chunks are refused: their loader trusts its
// input, so a crafted file could take over the process.
int LoadLuaFile(lua_State* state, const char* name);

// Compiles Lua text under a chunk name, as luaL_loadbuffer does, but refuses a precompiled
// chunk (first byte ESC): only the chunks built into the program are bytecode, and Lua's
// bytecode loader trusts its input. Every text that does not come from us goes through here.
int LoadLuaText(lua_State* state, const char* bytes, unsigned long length, const char* chunkName);

// Replaces the base library's `dofile`, `loadfile`, `loadstring` and `load` and the package
// library's searchers with ones over the virtual file system. Native modules (`require` of a shared
// library, `package.loadlib`) are removed: code is never loaded from folders data can name.
void InstallLuaFileLoaders(lua_State* state);

}  // namespace KS50

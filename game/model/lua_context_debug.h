// Says where a script call came from: the function one level up the running window script's
// Lua stack, logged as "<text> <function> (line <n>, file <source>)" on the channel. Nothing
// is logged when no Lua function called.
#pragma once

struct lua_State;

void lua_context_debug(const char* channel, const char* text);
// The same on a given Lua thread.
void lua_context_debug(lua_State* state, const char* channel, const char* text);

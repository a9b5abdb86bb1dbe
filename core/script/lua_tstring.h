#pragma once

struct lua_State;

namespace KS50 {

class TString;

// The Lua value at `index` as a TString, byte for byte (an embedded zero byte survives). A number
// gives its text as Lua writes it, and stays a number on the stack: nothing is made on the
// state, so the read never raises. Any other type and a missing argument give the empty text.
TString lua_get_tstring(lua_State* state, int index);
// Pushes the text's bytes as a Lua string (the empty text pushes "").
void lua_push_tstring(lua_State* state, const TString& text);

}  // namespace KS50

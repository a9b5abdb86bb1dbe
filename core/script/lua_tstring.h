#pragma once

struct lua_State;

namespace KS50 {

class TString;

// The Lua value at `index` as a TString, byte for byte (an embedded zero byte survives). A number
// is converted to its text, and the value on the stack becomes that text, as Lua does; any other
// type and a missing argument give the empty text.
TString lua_get_tstring(lua_State* state, int index);
// Pushes the text's bytes as a Lua string (the empty text pushes "").
void lua_push_tstring(lua_State* state, const TString& text);

}  // namespace KS50

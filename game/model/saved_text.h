// Running a saved Lua text to get its tables back. The text came from a file the player can
// edit, so it runs with nothing but an empty table as its environment, and a text that would
// load as precompiled bytecode is refused.
#pragma once

#include <memory>

#include "core/text/string.h"

struct lua_State;

namespace KS50 {
class TLuaTable;
}

// Compiles and runs the text on `state` (`chunk` names it in error messages) and returns its
// environment table, which holds the globals the text assigned; null (with the error text in
// `error` when given) on a refused, malformed or failing text.
std::unique_ptr<KS50::TLuaTable> saved_text_run(lua_State* state, const char* text, size_t length,
                                                const char* chunk, KS50::TString* error = nullptr);

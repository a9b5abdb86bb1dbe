// Pieces of Lua source that the save format writes: quoted strings and table keys. Saved
// texts are read back by running them, so anything that came from data must stay inside a
// string literal whatever bytes it holds.
#pragma once

#include <string>

#include "core/text/string.h"

class fh_wrapper;

// True for a Lua name: a letter or underscore, then letters, digits or underscores, and no
// reserved word.
bool lua_is_identifier(const KS50::TString& name);
// The text as a double-quoted Lua literal: the backslash escapes for backslash, CR, LF, TAB
// and quotes, and a three-digit decimal escape for every other control byte (NUL included).
void lua_append_quoted(std::string& out, const char* bytes, int length);
KS50::TString lua_quoted(const KS50::TString& text);
// Appends "key = " for a Lua name, ["key"] = for any other text; the key is the name followed
// by the suffix (when given).
void lua_append_key(std::string& out, const KS50::TString& name, const char* suffix = nullptr);
void lua_append_tabs(std::string& out, int n);
// A float as Lua reads it back: "%f", or 1e999, -1e999 and 0/0 for the values "%f" would
// print as inf or nan.
void lua_append_float(std::string& out, double value);

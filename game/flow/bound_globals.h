// Lua globals that an object registered as closures bound to itself, taken back when it leaves
// the script: only a global still holding such a closure is set to nil, so a function that a
// later object registered under the same name stays.
#pragma once

#include <initializer_list>

namespace KS50 {
class TLuaBindable;
class TScript;
}  // namespace KS50

void clear_bound_globals(KS50::TScript& script, const KS50::TLuaBindable* object,
                         std::initializer_list<const char*> names);

/*
 * Clears an object's own Lua closures from the globals, one name at a time.
 */
#include "game/flow/bound_globals.h"

#include <lua.hpp>

#include "core/script/lua_bind.h"
#include "core/script/script.h"

void clear_bound_globals(KS50::TScript& script, const KS50::TLuaBindable* object,
                         std::initializer_list<const char*> names) {
    lua_State* state = script.GetState();
    for (const char* name : names) {
        KS50::GetGlobalRaw(state, name);
        const bool ours = KS50::lua_bind::IsBoundTo(state, -1, object);
        // Popped on both paths, so that skipped names do not pile up on the Lua stack.
        lua_pop(state, 1);
        if (ours) {
            lua_pushnil(state);
            KS50::SetGlobalRaw(state, name);
        }
    }
}

/*
 * Reads the caller's name, line and source from Lua's call stack and logs them; without a window
 * manager or script the first form does nothing.
 */
#include "game/model/lua_context_debug.h"

#include <lua.hpp>

#include "core/window/window_manager.h"
#include "core/window/window_script.h"
#include "game/model/game_log.h"

void lua_context_debug(const char* channel, const char* text) {
    KS50::TWindowManager* manager = KS50::TWindowManager::Get();
    KS50::TScript* script = manager != nullptr ? manager->GetScript() : nullptr;
    if (script != nullptr) {
        lua_context_debug(script->GetState(), channel, text);
    }
}

void lua_context_debug(lua_State* state, const char* channel, const char* text) {
    lua_Debug record;
    // Level 0 is the running function, so level 1 is its caller. Lua may know no name for it,
    // hence the placeholder below.
    if (lua_getstack(state, 1, &record) == 0 || lua_getinfo(state, "Sln", &record) == 0) {
        return;
    }
    game_log(channel, "%s %s (line %i, file %s)", text,
             record.name != nullptr ? record.name : "<somewhere>", record.currentline,
             record.short_src);
}

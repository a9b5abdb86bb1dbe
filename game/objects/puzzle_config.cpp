/*
 * Runs a puzzle's Lua file and reads its results back: the caller picks a script with
 * object_script, names in `globals` what it will read, and calls config_int once the file has run.
 */
#include "game/objects/puzzle_config.h"

#include <lua.hpp>

#include "core/script/script.h"
#include "core/window/window_manager.h"
#include "core/window/window_script.h"
#include "core/script/script_number.h"
#include "game/flow/board.h"
#include "game/model/datatype.h"
#include "game/model/game_log.h"
#include "game/model/path_helper.h"
#include "game/objects/object.h"

KS50::TScript* object_script(const object& o) {
    if (o.owner_board != nullptr && o.owner_board->script_get() != nullptr) {
        return o.owner_board->script_get();
    }
    KS50::TWindowManager* windows = KS50::TWindowManager::Get();
    return windows != nullptr ? windows->GetScript() : nullptr;
}

bool puzzle_config_run(KS50::TScript* script, const KS50::TString& file,
                       std::initializer_list<const char*> globals, const char* channel) {
    if (script == nullptr) {
        game_log(channel, "No script to run %s in", file.CStr());
        return false;
    }
    lua_State* state = script->GetState();
    // Clearing comes before the file is even looked up, so when it is not found the globals read
    // as unset and not as an earlier puzzle's values.
    for (const char* name : globals) {
        lua_pushnil(state);
        KS50::SetGlobalRaw(state, name);
    }
    const KS50::TString path = path_helper::find(file);
    // An empty path means the file was not found; testing it first keeps DoFile from being called
    // without a name.
    if (path.IsEmpty() || !script->DoFile(path)) {
        game_log(channel, "Configuration %s not run", file.CStr());
        return false;
    }
    return true;
}

int config_int(KS50::TScript& script, const char* global) {
    return KS50::ScriptInt(script.GetGlobalNumber(global), 0, global);
}

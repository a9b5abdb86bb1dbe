/*
 * Reads a data table out of a Lua file by clearing a global, running the file and fetching the
 * global back, in that order.
 */
#include "game/model/script_file_table.h"

#include <lua.hpp>

#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "game/model/game_log.h"

std::unique_ptr<KS50::TLuaTable> run_file_for_table(KS50::TScript& script,
                                                    const KS50::TString& file_name,
                                                    const char* global, const char* channel,
                                                    const char* what) {
    lua_State* state = script.GetState();
    lua_pushnil(state);
    KS50::SetGlobalRaw(state, global);
    // The global is already nil here, so a failed run does not leave an earlier file's table under
    // that name.
    if (!script.DoFile(file_name)) {
        game_log(channel, "%s %s did not run", what, file_name.CStr());
        return nullptr;
    }
    std::unique_ptr<KS50::TLuaTable> table = script.GetGlobalTable(global);
    if (!table) {
        game_log(channel, "%s %s has no table '%s'", what, file_name.CStr(), global);
    }
    return table;
}

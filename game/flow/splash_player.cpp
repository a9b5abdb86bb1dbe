/*
 * Holds one requested splash until the next update, then calls two global Lua functions, the first
 * to set the input style and the second to display it. Whether the profile had already seen the
 * splash is decided at the request and picks the style at the update. A second request before that
 * update replaces the first.
 */
#include "game/flow/splash_player.h"

#include <lua.hpp>

#include "core/script/script.h"
#include "core/script/script_waits.h"
#include "game/flow/profiles.h"
#include "game/flow/sound_folder_name.h"
#include "game/model/game_log.h"

using KS50::TString;

namespace {

constexpr const char* kStyleFunction = "SetDefaultStyle";
constexpr const char* kFirstStyle = "style_input_no_abort";
constexpr const char* kAgainStyle = "style_input_abort";
constexpr const char* kShowFunction = "DisplaySplash";

void push_global(lua_State* state, const char* name) {
    lua_pushstring(state, name);
    lua_rawget(state, LUA_GLOBALSINDEX);
}

// Calls the global function with the arguments already pushed above it, protected; a failure
// is logged. The splash is shown as a call the script may wait in.
void call_protected(lua_State* state, const char* function, int arguments) {
    // A non-zero result leaves the error message on top of the Lua stack; it is popped after
    // logging so the stack stays balanced.
    if (KS50::CallWaitableEntry(state, arguments, 0, 0, KS50::TWaitableEntry::kSplash) != 0) {
        game_log(splash_player::kChannel, "%s failed: %s", function, lua_tostring(state, -1));
        lua_pop(state, 1);
    }
}

// The splash's name and the style reach Lua as values, never as source text.
void show(lua_State* state, const char* style, const TString& name) {
    push_global(state, kStyleFunction);
    push_global(state, style);
    call_protected(state, kStyleFunction, 1);
    push_global(state, kShowFunction);
    lua_pushlstring(state, name.CStr(), name.ByteLength());
    lua_pushstring(state, "");
    lua_pushinteger(state, 0);
    call_protected(state, kShowFunction, 3);
}

}  // namespace

bool splash_player::listed(const TString& viewed, const TString& name) {
    // Bars at both ends let the first and last entries match whole: "|a|bc" becomes "||a|bc|",
    // which holds "|bc|" but not "|b|".
    const TString wrapped = TString("|") + viewed + "|";
    return wrapped.Find(TString("|") + name + "|") >= 0;
}

void splash_player::request(const TString& name) {
    if (skip_animations) {
        return;
    }
    pending = name;
    already_viewed = listed(profiles::get_user_str(kViewedKey, ""), name);
}

void splash_player::update() {
    if (pending.IsEmpty()) {
        return;
    }
    const TString name = pending;
    // Cleared before the script runs, so a splash requested from within it is kept for the next
    // update.
    pending = TString();
    if (!already_viewed) {
        profiles::set_user_str(kViewedKey, profiles::get_user_str(kViewedKey, "") + "|" + name);
    }
    KS50::TScript* script = script_ != nullptr ? script_ : window_script();
    if (script == nullptr) {
        return;
    }
    show(script->GetState(), already_viewed ? kAgainStyle : kFirstStyle, name);
}

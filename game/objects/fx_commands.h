// The script commands that attach effects to scene objects and steer them by name. They are
// globals of the game's main script, bound to the command host: the host gives the current
// object, the board's object map, the timed control and the timed fraction.
#pragma once

#include <memory>

#include "core/text/string.h"

struct lua_State;

class fx;
class object;
class script_commands;

namespace KS50 {
class TLuaTable;
}

// Makes the effect a description table asks for ("kind", "f", "con", the kind's ends, "name",
// "no_autoplay"). The target may be null; the host too (then a timed effect has no control
// and no effect a timed fraction).
std::unique_ptr<fx> fx_create_from_table(script_commands* host, object* target,
                                         const KS50::TLuaTable& table);

// The object the commands act on: the named one in the current scene, or the host's current
// object for an empty name; null when there is none.
object* fx_command_target(script_commands& host, const KS50::TString& entity_name);

// Binds every command below as a global of the script, in this order. The board calls it
// beside the host's own registration: the commands reach scene objects, which the host's
// layer does not see.
void register_fx_commands(lua_State* state, script_commands* host);

// Binders of the commands, one global each.
void bind_attach_fx(lua_State* state, script_commands* host);
void bind_fx_is_complete(lua_State* state, script_commands* host);
void bind_fx_set_play(lua_State* state, script_commands* host);
void bind_fx_reset(lua_State* state, script_commands* host);
void bind_fx_set_time(lua_State* state, script_commands* host);
void bind_fx_set_dir(lua_State* state, script_commands* host);
void bind_fx_set_looping(lua_State* state, script_commands* host);
void bind_fx_set_t(lua_State* state, script_commands* host);
void bind_fx_set_numeric_pos(lua_State* state, script_commands* host);
void bind_fx_set_org(lua_State* state, script_commands* host);
void bind_fx_set_dest(lua_State* state, script_commands* host);
void bind_fx_fix_pos(lua_State* state, script_commands* host);

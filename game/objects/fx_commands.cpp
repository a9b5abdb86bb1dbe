/*
 * Gives a Lua state a set of global functions that attach effects to scene objects and later steer
 * them by name. Each global is a closure bound to the command host: a shared trampoline recovers
 * the host, reads the script's arguments and calls the handler. Handlers find the object through
 * fx_command_target and the effect through find_fx, whose null they treat as nothing to do.
 * attach_fx stands apart because it takes a table; fx_create_from_table turns that into an effect,
 * which the object then owns.
 */
#include "game/objects/fx_commands.h"

#include <lua.hpp>

#include <cstring>
#include <set>
#include <string>

#include "core/script/lua_bind.h"
#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "game/model/fx.h"
#include "game/model/fx_kinds.h"
#include "game/model/game_log.h"
#include "game/model/object_registry.h"
#include "game/model/script_commands.h"
#include "game/objects/object.h"

using KS50::TString;

namespace {

constexpr const char* kFxChannel = "fx";

// The effect of the kind; `general` tells the plain effect that takes "f" and "con".
std::unique_ptr<fx> make_kind(const TString& kind, bool& general) {
    const char* k = kind.CStr();
    general = false;
    if (std::strcmp(k, "alpha") == 0)
        return std::make_unique<fx_alpha>();
    if (std::strcmp(k, "timed") == 0)
        return std::make_unique<fx_timed>();
    if (std::strcmp(k, "pos") == 0)
        return std::make_unique<fx_pos>();
    if (std::strcmp(k, "pos_acc") == 0)
        return std::make_unique<fx_pos_acc>();
    if (std::strcmp(k, "pos_spiral") == 0)
        return std::make_unique<fx_pos_spiral>();
    if (std::strcmp(k, "scale") == 0)
        return std::make_unique<fx_scale>();
    if (std::strcmp(k, "rotation") == 0)
        return std::make_unique<fx_rotation>();
    if (std::strcmp(k, "tint") == 0)
        return std::make_unique<fx_tint>();
    // An unknown or empty kind is not an error: it gives the plain effect, so this function never
    // returns null.
    general = true;
    return std::make_unique<fx>();
}

// Scripts poll effects every frame: a miss is reported once per object and effect name.
void log_miss_once(const TString& entity_name, const TString& effect_name, const char* what) {
    // Kept until the program ends and never emptied, so a pair that was reported once stays quiet
    // even if the object comes back and goes missing again.
    static std::set<std::string> reported;
    // The line break keeps the two names apart: without it, object "ab" with effect "c" and object
    // "a" with effect "bc" would share the key "abc". The reason is not part of the key, so a
    // missing object and, later, a missing effect of the same pair give one line in all.
    const std::string key = std::string(entity_name.CStr()) + '\n' + effect_name.CStr();
    if (reported.insert(key).second) {
        game_log(kFxChannel, "%s: effect '%s', object '%s'", what, effect_name.CStr(),
                 entity_name.CStr());
    }
}

// The first effect of the name on the object; null (and reported) when there is none.
fx* find_fx(script_commands& host, const TString& effect_name, const TString& entity_name) {
    object* target = fx_command_target(host, entity_name);
    if (target == nullptr) {
        log_miss_once(entity_name, effect_name, "No object");
        return nullptr;
    }
    fx* found = target->fx_find(effect_name);
    if (found == nullptr) {
        log_miss_once(entity_name, effect_name, "No effect");
    }
    return found;
}

// An effect that exists but is not an fx_pos also gives null, and without a log line, since
// find_fx reports only what it could not find.
fx_pos* find_path(script_commands& host, const TString& effect_name, const TString& entity_name) {
    return dynamic_cast<fx_pos*>(find_fx(host, effect_name, entity_name));
}

// Argument 1 is the description table and argument 2 the object's name, empty for the current
// object. Nothing is returned to the script, and failures are only logged.
int attach_fx(lua_State* state) {
    script_commands* host = KS50::lua_bind::BoundObject<script_commands>(state);
    const TString entity_name = KS50::lua_get_tstring(state, 2);
    if (!lua_istable(state, 1)) {
        game_log(kFxChannel, "attach_fx needs a table, object '%s'", entity_name.CStr());
        return 0;
    }
    object* target = fx_command_target(*host, entity_name);
    if (target == nullptr) {
        log_miss_once(entity_name, TString(), "No object to attach to");
        return 0;
    }
    // The name may lie above the table on the stack, so a copy of the table is pushed to the top
    // for the wrapper, which is given no index.
    lua_pushvalue(state, 1);
    const KS50::TLuaTable table(state);
    std::unique_ptr<fx> effect = fx_create_from_table(host, target, table);
    // Taken before ownership passes to the object. It needs no null test because
    // fx_create_from_table always returns an effect.
    fx* attached = effect.get();
    target->fx_attach(std::move(effect));
    attached->set_target_param(target);
    // The object makes itself current here while its effects run.
    if (target->commands == nullptr) {
        target->commands = host;
    }
    return 0;
}

bool fx_is_complete(script_commands& host, TString name, TString entity) {
    // Nothing found means nothing to wait for: a script waiting on it goes on.
    fx* found = find_fx(host, name, entity);
    return found == nullptr || found->completed;
}

void fx_set_play(script_commands& host, TString name, bool playing, TString entity) {
    if (fx* found = find_fx(host, name, entity)) {
        found->play_set(playing);
    }
}

void fx_reset(script_commands& host, TString name, TString entity) {
    if (fx* found = find_fx(host, name, entity)) {
        found->start();
    }
}

void fx_set_time(script_commands& host, TString name, float seconds, TString entity) {
    if (fx* found = find_fx(host, name, entity)) {
        found->time_set(seconds);
    }
}

void fx_set_dir(script_commands& host, TString name, int direction, TString entity) {
    if (fx* found = find_fx(host, name, entity)) {
        found->dir_set(direction);
    }
}

void fx_set_looping(script_commands& host, TString name, bool looping, TString entity) {
    if (fx* found = find_fx(host, name, entity)) {
        found->looping_set(looping);
    }
}

void fx_set_t(script_commands& host, TString name, float position, TString entity) {
    if (fx* found = find_fx(host, name, entity)) {
        found->t_set(position);
    }
}

// The object name comes before the numbers here, while the other commands take it last: a script
// writes fx_set_numeric_pos("glow", "door", 10, 20).
void fx_set_numeric_pos(script_commands& host, TString name, TString entity, float first,
                        float second) {
    if (fx* found = find_fx(host, name, entity)) {
        // Drops the target that attach_fx gave the effect, so the two numbers are stored on an
        // effect without a target object.
        found->set_target_param(nullptr);
        found->numeric_x = first;
        found->numeric_y = second;
    }
}

void fx_set_org(script_commands& host, TString name, float px, float py, TString entity) {
    if (fx_pos* found = find_path(host, name, entity)) {
        found->org_set(px, py);
    }
}

void fx_set_dest(script_commands& host, TString name, float px, float py, TString entity) {
    if (fx_pos* found = find_path(host, name, entity)) {
        found->dest_set(px, py);
    }
}

void fx_fix_pos(script_commands& host, TString name, TString entity) {
    if (fx_pos* found = find_path(host, name, entity)) {
        found->fix_pos();
    }
}

// A closure over the host that reads the command's arguments after the host.
template <auto Fn, typename R, typename... A>
int host_trampoline(lua_State* state) {
    // The handler is a template argument, so each command gets a trampoline of its own and the
    // closure has to carry only the host.
    script_commands* host = KS50::lua_bind::BoundObject<script_commands>(state);
    // Only the parameters after the host are read from the script: fx_set_time("glow", 1.5,
    // "door") arrives as fx_set_time(*host, "glow", 1.5, "door").
    return KS50::lua_bind::CallAndRaise<R, A...>(
        state, [host](auto&&... args) { return Fn(*host, args...); });
}

// The unnamed last parameter is never used at run time. It lets the compiler deduce the return
// type and the script-side argument types from the handler's signature, which must start with the
// host.
template <auto Fn, typename R, typename... A>
void push_host_command(lua_State* state, script_commands* host, R (*)(script_commands&, A...)) {
    KS50::PushBoundFunction(state, host, &host_trampoline<Fn, R, A...>);
}

// Passes the handler twice, as the template argument to call and as a value to deduce its types
// from.
template <auto Fn>
void bind_host(lua_State* state, script_commands* host) {
    push_host_command<Fn>(state, host, Fn);
}

}  // namespace

std::unique_ptr<fx> fx_create_from_table(script_commands* host, object* target,
                                         const KS50::TLuaTable& table) {
    const TString kind = table.GetString("kind", TString());
    bool general = false;
    std::unique_ptr<fx> effect = make_kind(kind, general);
    // This takes effect when the effect is made, not when it is attached, and nothing here turns
    // fading back on.
    if (kind == "alpha" && target != nullptr) {
        // Only the effect drives the object's alpha from now on.
        target->fade_enabled = false;
    }
    // The cast covers every kind derived from fx_timed, not just the one named "timed".
    if (auto* timed = dynamic_cast<fx_timed*>(effect.get()); timed != nullptr && host != nullptr) {
        timed->control = host->timed_control();
    }
    if (general) {
        // When no curve is made for "f", the effect keeps the one it has. The table is read before
        // the curve is handed over, because the local pointer is empty afterwards. The connector,
        // by contrast, is handed over whatever the maker returned.
        if (std::unique_ptr<fx_f> curve = fx_curve_make(table.GetString("f", TString()).CStr())) {
            curve->read_table(table);
            effect->curve_own(std::move(curve));
        }
        effect->connector_own(fx_connector_make(table.GetString("con", TString()).CStr()));
    }
    if (host != nullptr) {
        effect->progress_sink = host->timed_fraction();
    }
    effect->set_ends(table);
    effect->name = table.GetString("name", TString());
    // Without the flag the play state stays as the effect's constructor left it.
    if (table.GetBool("no_autoplay", false)) {
        effect->play_set(false);
    }
    return effect;
}

object* fx_command_target(script_commands& host, const TString& entity_name) {
    if (entity_name.IsEmpty()) {
        // The cast gives null both when there is no current object and when it is not an object,
        // so callers have a single miss to handle.
        return dynamic_cast<object*>(host.current_object());
    }
    command_board* owner = host.board();
    // Either the board or its map may be absent, and a named lookup then finds nothing.
    const object_registry* map = owner != nullptr ? owner->object_map() : nullptr;
    if (map == nullptr) {
        return nullptr;
    }
    return dynamic_cast<object*>(object_map_find(map, map->context, entity_name));
}

// Like the other binders, this leaves the closure on top of the stack for register_fx_commands to
// name. It skips bind_host because attach_fx reads the Lua stack itself.
void bind_attach_fx(lua_State* state, script_commands* host) {
    KS50::PushBoundFunction(state, host, &attach_fx);
}
void bind_fx_is_complete(lua_State* state, script_commands* host) {
    bind_host<&fx_is_complete>(state, host);
}
void bind_fx_set_play(lua_State* state, script_commands* host) {
    bind_host<&fx_set_play>(state, host);
}
void bind_fx_reset(lua_State* state, script_commands* host) {
    bind_host<&fx_reset>(state, host);
}
void bind_fx_set_time(lua_State* state, script_commands* host) {
    bind_host<&fx_set_time>(state, host);
}
void bind_fx_set_dir(lua_State* state, script_commands* host) {
    bind_host<&fx_set_dir>(state, host);
}
void bind_fx_set_looping(lua_State* state, script_commands* host) {
    bind_host<&fx_set_looping>(state, host);
}
void bind_fx_set_t(lua_State* state, script_commands* host) {
    bind_host<&fx_set_t>(state, host);
}
void bind_fx_set_numeric_pos(lua_State* state, script_commands* host) {
    bind_host<&fx_set_numeric_pos>(state, host);
}
void bind_fx_set_org(lua_State* state, script_commands* host) {
    bind_host<&fx_set_org>(state, host);
}
void bind_fx_set_dest(lua_State* state, script_commands* host) {
    bind_host<&fx_set_dest>(state, host);
}
void bind_fx_fix_pos(lua_State* state, script_commands* host) {
    bind_host<&fx_fix_pos>(state, host);
}

// The closures hold the host by plain pointer, so the host must outlive the script's use of these
// commands.
void register_fx_commands(lua_State* state, script_commands* host) {
    struct command_row {
        const char* name;
        void (*bind)(lua_State*, script_commands*);
    };
    static const command_row kFxCommands[] = {
        {"attach_fx", &bind_attach_fx},
        {"fx_is_complete", &bind_fx_is_complete},
        {"fx_set_play", &bind_fx_set_play},
        {"fx_reset", &bind_fx_reset},
        {"fx_set_time", &bind_fx_set_time},
        {"fx_set_dir", &bind_fx_set_dir},
        {"fx_set_looping", &bind_fx_set_looping},
        {"fx_set_t", &bind_fx_set_t},
        {"fx_set_numeric_pos", &bind_fx_set_numeric_pos},
        {"fx_set_org", &bind_fx_set_org},
        {"fx_set_dest", &bind_fx_set_dest},
        {"fx_fix_pos", &bind_fx_fix_pos},
    };
    // Each binder pushes one function and SetGlobalRaw stores it under the row's name, so the two
    // calls must stay paired and in this order.
    for (const command_row& row : kFxCommands) {
        row.bind(state, host);
        KS50::SetGlobalRaw(state, row.name);
    }
}

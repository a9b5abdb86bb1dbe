#include "game/flow/skip_button_manager.h"

#include <lua.hpp>

#include <cstring>

#include "core/script/lua_bind.h"
#include "core/script/lua_function.h"
#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "game/flow/board.h"
#include "game/flow/bound_globals.h"
#include "game/model/ent_group.h"
#include "game/model/ent_text.h"
#include "game/model/game_log.h"

using KS50::TString;

namespace {

constexpr int kTextCharged = 0x000000;
constexpr int kTextCharging = 0x404040;

// Chunks the framework runs in every script: its built-in library, compiled without its source
// (Lua then names the chunk "=?"), and the helpers compiled from text at the script's start.
bool framework_chunk(const char* source) {
    for (const char* name : {"=?", "DumpTable", "GetClosure"}) {
        if (std::strcmp(source, name) == 0) {
            return true;
        }
    }
    return false;
}

// Whether the function on top (popped) is Lua code of the game's own scripts. A saved game can
// name any global: a native function (the framework's bound ones, or one that ends the game)
// or a function of the framework's library, run with no arguments, is no skip.
bool script_function(lua_State* state) {
    if (!lua_isfunction(state, -1) || lua_iscfunction(state, -1)) {
        lua_pop(state, 1);
        return false;
    }
    lua_Debug info;
    return lua_getinfo(state, ">S", &info) != 0 && !framework_chunk(info.source);
}

}  // namespace

skip_button_manager::skip_button_manager() {
    pers_module.skip = this;
}

skip_button_manager::~skip_button_manager() {
    if (pers_module.manager != nullptr) {
        pers_module.manager->remove_module(&pers_module);
    }
    unregister_script();
}

void skip_button_manager::attach(manager_board* owner) {
    auto* game = dynamic_cast<board*>(owner);
    if (game == nullptr) {
        game_manager::attach(owner);
        return;
    }
    KS50::TScript* script = game->script_get();
    std::unique_ptr<KS50::TLuaTable> conf =
        script != nullptr ? script->GetGlobalTable(kConfTable) : nullptr;
    set_sound.load(kSetSound, false);
    const TString layout_file = conf ? conf->GetString("layout", TString()) : TString();
    load_dots(*game, conf.get(), layout_file);

    travel.acc_cres = false;
    if (grp != nullptr) {
        const float distance = conf ? float(conf->GetNumber("travel_dist", 0)) : 0;
        travel.set_target_param(grp);
        travel.org_set(grp->x, grp->y);
        travel.dest_set(grp->x + distance, grp->y);
    }
    travel.time_set(conf ? float(conf->GetNumber("travel_time", 0)) : 0);

    if (pers_module.manager != &game->pers) {
        game->pers.add_module(&pers_module);
    }
    scene_left();
    skip_txt = dynamic_cast<ent_text*>(layout.find("skip_txt"));
    set_charging(false);

    if (script != nullptr) {
        lua_State* state = script->GetState();
        KS50::PushMemberClosure(state, this, &skip_button_manager::skip_set_w_table);
        KS50::SetGlobalRaw(state, "skip_set_w_table");
        KS50::PushMemberClosure(state, this, &skip_button_manager::scene_left);
        KS50::SetGlobalRaw(state, "skip_unset");
    }
}

void skip_button_manager::unregister_script() {
    if (script_ != nullptr) {
        clear_bound_globals(*script_, this, {"skip_set_w_table", "skip_unset"});
    }
    script_ = nullptr;
}

void skip_button_manager::drop_action() {
    action.reset();
}

void skip_button_manager::skip_set_w_table(KS50::TLuaTable* table) {
    const TString name = table != nullptr ? table->GetString("f", TString()) : TString();
    const float seconds = table != nullptr ? float(table->GetNumber("t", 0)) : 0;
    arm(name, seconds);
}

void skip_button_manager::arm(const TString& name, float seconds) {
    ++arms;
    drop_action();
    action_name = name;
    if (script_ != nullptr && name.IsNotEmpty()) {
        // Only a function of the game's scripts is armed: a name of anything else leaves a
        // button that does nothing. The name comes from a saved game, so it is read raw: a
        // guard on undeclared globals must not raise outside a protected call.
        action = script_->GetGlobalFunction(name);
        if (action) {
            action->Push();
            if (!script_function(action->GetState())) {
                game_log("skip", "Not armed: %s is no function of the game's scripts", name.CStr());
                action.reset();
            }
        }
    }
    skip_time = seconds;
    time_set(seconds);
    reset();
    set_skipping(true);
    skipping = true;
    set_sound.play();
}

void skip_button_manager::set_skipping(bool on) {
    travel.dir_set(on ? 1 : -1);
    travel.start();
    reset();
    set_charging(on);
}

void skip_button_manager::scene_left() {
    if (skipping) {
        skipping = false;
        set_skipping(false);
    }
    drop_action();
}

void skip_button_manager::update() {
    cooldown::update();
    travel.tick();
    if (skip_txt != nullptr) {
        skip_txt->color_set(charged ? kTextCharged : kTextCharging);
    }
}

void skip_button_manager::draw() {
    puntitos_cooldown::draw();
    if (active && skip_txt != nullptr && grp != nullptr) {
        skip_txt->draw_at(grp->x, grp->y);
    }
}

bool skip_button_manager::use() {
    if (!action) {
        return false;
    }
    const int armed = arms;
    // Held here while it runs: the action may disarm or arm the button itself.
    const std::unique_ptr<KS50::TLuaFunction> running = std::move(action);
    // Counted first: what the action works out (a score, a saved game) knows of this skip.
    count_use(kSkipsUsedKey);
    if (owner_board != nullptr) {
        owner_board->run_object_callback(nullptr, running.get());
    }
    // An action that armed the next skip itself keeps it; otherwise the skip is over, and a
    // save from now on holds it unarmed (a used skip must not come back with a reload).
    if (arms == armed) {
        skipping = false;
        set_skipping(false);
    }
    return true;
}

#include "game/flow/skip_button_manager.h"

#include <lua.hpp>

#include <vector>

#include "core/script/lua_bind.h"
#include "core/script/lua_function.h"
#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "core/window/modal_window.h"
#include "core/window/window_manager.h"
#include "game/flow/board.h"
#include "game/flow/bound_globals.h"
#include "game/flow/scene.h"
#include "game/model/ent_group.h"
#include "game/model/ent_text.h"
#include "game/model/game_log.h"

using KS50::TString;

namespace {

constexpr int kTextCharged = 0x000000;
constexpr int kTextCharging = 0x404040;

// Whether the function on top (popped) is Lua code of the current level's own scripts: the
// script of a scene the board has loaded. A saved game can name any global: a native function
// (the framework's bound ones, or one that ends the game), one of the framework's library or
// one of the game's other scripts (a window's, which expects its arguments) is no skip, nor is
// a puzzle's function of a level no longer played.
bool level_function(lua_State* state, const board* game) {
    if (!lua_isfunction(state, -1) || lua_iscfunction(state, -1)) {
        lua_pop(state, 1);
        return false;
    }
    lua_Debug info;
    if (lua_getinfo(state, ">S", &info) == 0 || KS50::IsFrameworkChunk(info.source) ||
        game == nullptr || info.source[0] != '@') {
        return false;
    }
    // A script file's functions name it by "@" and its path.
    const TString file(info.source + 1);
    for (int i = 0; i < game->scene_count(); ++i) {
        const scene* loaded = game->scene_at(i);
        if (loaded != nullptr && game->scenes_module.scene_script_path(loaded->name) == file) {
            return true;
        }
    }
    return false;
}

// The modal windows open, the topmost first, the game's screen among them; a notice kept on top
// is none of them: it is the player's to answer, never the action's to close.
std::vector<KS50::TModalWindow*> own_modals() {
    KS50::TWindowManager* windows = KS50::TWindowManager::Get();
    std::vector<KS50::TModalWindow*> open;
    for (KS50::TWindow* window = windows != nullptr ? windows->GetTopModal() : nullptr;
         window != nullptr; window = window->GetParent()) {
        auto* modal = window->IsKindOf(KS50::TModalWindow::ClassId())
                          ? static_cast<KS50::TModalWindow*>(window)
                          : nullptr;
        if (modal != nullptr && !modal->IsKeptOnTop()) {
            open.push_back(modal);
        }
    }
    return open;
}

// Closes the modal windows opened above the first `depth`, by their ids: the windows kept on
// top stay.
void close_windows_above(size_t depth) {
    KS50::TWindowManager* windows = KS50::TWindowManager::Get();
    for (std::vector<KS50::TModalWindow*> open = own_modals();
         windows != nullptr && open.size() > depth;) {
        windows->PopModalWindow(open.front()->GetIdString());
        const std::vector<KS50::TModalWindow*> left = own_modals();
        if (left.size() >= open.size()) {
            break;
        }
        open = left;
    }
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
        // Only a function of the level's scripts is armed: a name of anything else leaves a
        // button that does nothing. The name comes from a saved game, so it is read raw: a
        // guard on undeclared globals must not raise outside a protected call.
        action = script_->GetGlobalFunction(name);
        if (action) {
            action->Push();
            if (!level_function(action->GetState(), owner_board)) {
                game_log("skip", "Not armed: %s is no function of the level's scripts",
                         name.CStr());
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
    if (owner_board != nullptr && owner_board->flags.script_callbacks) {
        // An action that raised halfway leaves no window it opened: an empty modal window
        // would take every click of the game.
        const size_t depth = own_modals().size();
        owner_board->set_current_object(nullptr);
        if (running->Call(0) != 0) {
            close_windows_above(depth);
        }
    }
    // An action that armed the next skip itself keeps it; otherwise the skip is over, and a
    // save from now on holds it unarmed (a used skip must not come back with a reload).
    if (arms == armed) {
        skipping = false;
        set_skipping(false);
    }
    return true;
}

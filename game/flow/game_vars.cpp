#include "game/flow/game_vars.h"

#include <lua.hpp>

#include <algorithm>
#include <cstring>

#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "core/script/script_number.h"
#include "game/flow/pers_io_refusals.h"
#include "game/flow/profiles.h"
#include "game/model/debug_mode.h"
#include "game/model/game_log.h"

using KS50::TString;

namespace {

constexpr const char* kChannel = "game_vars";

// The stored lists end at their first part number below 1 and their first empty place name:
// such a value would cut off every one after it at the next load.
bool part_storable(int part, const char* what) {
    if (part > 0) {
        return true;
    }
    game_log(kChannel, "Glyphex part %d refused (%s): parts are numbered from 1", part, what);
    return false;
}

bool listed(const std::vector<int>& list, int value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

void add_once(std::vector<int>& list, int value) {
    if (!listed(list, value)) {
        list.push_back(value);
    }
}

// Place names compare byte for byte: a collating string table must not make two places one.
bool same_bytes(const TString& a, const TString& b) {
    return a.ByteLength() == b.ByteLength() &&
           std::memcmp(a.CStr(), b.CStr(), static_cast<size_t>(a.ByteLength())) == 0;
}

// A list is stored as its own table, made as an empty global of the list's name, hung into
// the module's table and the global dropped again.
std::unique_ptr<KS50::TLuaTable> list_table(KS50::TScript& script, KS50::TLuaTable& table,
                                            const char* name) {
    set_empty_table(script, name);
    if (std::unique_ptr<KS50::TLuaTable> made = script.GetGlobalTable(name)) {
        table.SetTable(name, made.get());
    }
    lua_State* state = script.GetState();
    lua_pushnil(state);
    KS50::SetGlobalRaw(state, name);
    return table.GetTable(name);
}

void store_numbers(KS50::TScript& script, KS50::TLuaTable& table, const char* name,
                   const std::vector<int>& list) {
    if (std::unique_ptr<KS50::TLuaTable> stored = list_table(script, table, name)) {
        for (size_t i = 0; i < list.size(); ++i) {
            stored->SetNumberAt(double(i + 1), list[i]);
        }
    }
}

void read_numbers(KS50::TLuaTable& table, const char* name, std::vector<int>& list) {
    list.clear();
    std::unique_ptr<KS50::TLuaTable> stored = table.GetTable(name);
    if (!stored) {
        return;
    }
    for (int i = 1;; ++i) {
        const int value = KS50::ScriptInt(stored->GetNumberAt(i, 0), 0, name);
        if (value <= 0) {
            return;
        }
        list.push_back(value);
    }
}

}  // namespace

void game_vars_pers_mod::fill_table(KS50::TLuaTable& table) {
    KS50::TScript* script = manager != nullptr ? manager->script : nullptr;
    if (script == nullptr) {
        return;
    }
    table.SetString("incoming_message", vars.incoming_message);
    store_numbers(*script, table, "active_glyphex_parts", vars.active_glyphex_parts);
    store_numbers(*script, table, "solved_glyphex_parts", vars.solved_glyphex_parts);
    if (std::unique_ptr<KS50::TLuaTable> places = list_table(*script, table, "active_places")) {
        for (size_t i = 0; i < vars.active_places.size(); ++i) {
            places->SetStringAt(double(i + 1), vars.active_places[i]);
        }
    }
    table.SetString("last_place_visited", vars.last_place_visited);
}

void game_vars_pers_mod::read_table(KS50::TLuaTable& table) {
    vars.incoming_message = table.GetString("incoming_message", TString());
    read_numbers(table, "active_glyphex_parts", vars.active_glyphex_parts);
    read_numbers(table, "solved_glyphex_parts", vars.solved_glyphex_parts);
    vars.active_places.clear();
    if (std::unique_ptr<KS50::TLuaTable> places = table.GetTable("active_places")) {
        for (int i = 1;; ++i) {
            TString place = places->GetStringAt(i, TString());
            if (place.IsEmpty()) {
                break;
            }
            vars.active_places.push_back(place);
        }
    }
    vars.last_place_visited = table.GetString("last_place_visited", TString());
}

void game_vars_pers_mod::on_no_saved_data() {
    vars.clear();
}

game_vars::game_vars() = default;

game_vars::~game_vars() {
    shutdown();
}

game_vars& game_vars::get() {
    static game_vars store;
    return store;
}

void game_vars::init(KS50::TScript* script) {
    manager = std::make_unique<pers_manager>();
    manager->init(kSetName, TString(), script);
    manager->add_module(&vars_module);
    if (debug_mode() && manager->script != nullptr) {
        manager->plain_copies = manager->script->GetGlobalNumber("persistence_files") == 1;
    }
    pers_manager::set_companion(manager.get(), [this] { save_with_game(); });
}

void game_vars::shutdown() {
    if (manager) {
        pers_manager::set_companion(nullptr, nullptr);
    }
    // Nobody is left at the exit to be told of a refusal: the save says it in the log, and
    // the values last stored with the game stand.
    if (manager && holds_player() && !manager->save_now(false)) {
        game_log(kChannel, "The variables of %s could not be saved at the exit", user_name.CStr());
    }
    if (manager) {
        manager->remove_module(&vars_module);
        manager.reset();
        // A refused save waiting to be tried again would try it through this store.
        refused_saves_clear();
    }
    user_name = TString();
}

bool game_vars::holds_player() const {
    // Followed by the current index, not by name: a rename (were it only of the letters'
    // case) is still the same player.
    return user_name.IsNotEmpty() && profiles::current_user() != profiles::kNoUser;
}

void game_vars::save() {
    if (!holds_player()) {
        user_name = TString();
        return;
    }
    user_name = profiles::current_user_name();
    if (!manager) {
        return;
    }
    // Refused, the values as they were go to this player with the Try again, whoever is current
    // and whatever the store holds by then.
    profiles::store_for_user("The variables", [this, held = copy()] { put(held); });
}

void game_vars::save_with_game() {
    if (!holds_player() || !manager) {
        return;
    }
    user_name = profiles::current_user_name();
    manager->set_user_dir();
    manager->save_uncommitted();
}

void game_vars::put_cleared() {
    put(values());
}

void game_vars::put(const values& held) {
    if (!manager) {
        return;
    }
    const values own = copy();
    assign(held);
    manager->set_user_dir();
    manager->save_uncommitted();
    assign(own);
}

game_vars::values game_vars::copy() const {
    return {incoming_message, active_glyphex_parts, solved_glyphex_parts, active_places,
            last_place_visited};
}

void game_vars::assign(const values& from) {
    incoming_message = from.incoming_message;
    active_glyphex_parts = from.active_glyphex_parts;
    solved_glyphex_parts = from.solved_glyphex_parts;
    active_places = from.active_places;
    last_place_visited = from.last_place_visited;
}

void game_vars::clear() {
    incoming_message = TString();
    last_place_visited = TString();
    active_glyphex_parts.clear();
    solved_glyphex_parts.clear();
    active_places.clear();
}

void game_vars::select_user() {
    clear();
    user_name = profiles::current_user_name();
    if (manager) {
        manager->set_user_dir();
        manager->load_now(false, true);
    }
}

void game_vars::glyphex_enable_part(int part) {
    if (part_storable(part, "enable")) {
        add_once(active_glyphex_parts, part);
    }
}

bool game_vars::glyphex_is_enabled_part(int part) const {
    return listed(active_glyphex_parts, part);
}

void game_vars::glyphex_solve_part(int part) {
    if (part_storable(part, "solve")) {
        add_once(solved_glyphex_parts, part);
    }
}

bool game_vars::glyphex_is_solved_part(int part) const {
    return listed(solved_glyphex_parts, part);
}

void game_vars::visit_place(const TString& place) {
    if (place.IsEmpty()) {
        game_log(kChannel, "A visit to a place without a name refused");
        return;
    }
    last_place_visited = place;
    if (!place_is_enabled(place)) {
        active_places.push_back(place);
    }
}

bool game_vars::place_is_enabled(const TString& place) const {
    return std::any_of(
        active_places.begin(), active_places.end(),
        [&place](const TString& listed_place) { return same_bytes(listed_place, place); });
}

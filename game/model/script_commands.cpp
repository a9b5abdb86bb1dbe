/*
 * Gives scripts their global commands and carries them out, most by handing the call to the board.
 * `register_script_commands` stores the script and the board, then binds each row of the command
 * table to this object and sets it as a Lua global. Commands that need the board do nothing, or
 * answer with empty text, zero or false, while there is none. `set_current_object` supplies the
 * name that `whoami` returns and that messages without a receiver go to.
 */
#include "game/model/script_commands.h"

#include <lua.hpp>

#include "core/script/lua_bind.h"
#include "core/script/lua_function.h"
#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "core/script/script_number.h"
#include "core/settings/settings.h"
#include "game/model/allow_click_counter.h"
#include "game/model/entity.h"
#include "game/model/frame_time.h"
#include "game/model/game_log.h"
#include "game/model/lua_context_debug.h"
#include "game/model/message_mngr.h"
#include "game/model/mouse_state.h"
#include "game/model/path_helper.h"
#include "game/model/random_helpers.h"
#include "game/model/sound_commands.h"
#include "game/model/table_dump.h"

using KS50::TString;

namespace {

constexpr const char* kScriptChannel = "script";
constexpr const char* kDumpPrefix = "dump_";
// The table the board hands a requester's texts to its window in, and the answer's field there.
constexpr const char* kDialogTable = "gDialogTable";
constexpr const char* kAnsweredField = "answered";

// The method is a template argument, so each command gets a plain function of its own whose
// address fits `command_row::bind`.
template <auto Member>
void BindMember(lua_State* state, script_commands* host) {
    KS50::PushMemberClosure(state, host, Member);
}

// A plain function: the calling script's position is read on the thread that called.
int LuaContextDebug(lua_State* state) {
    const TString channel = KS50::lua_get_tstring(state, 1);
    const TString text = KS50::lua_get_tstring(state, 2);
    lua_context_debug(state, channel.CStr(), text.CStr());
    return 0;
}

// The host is unused; the parameter is there to match the signature of the table's `bind` column.
void BindLuaContextDebug(lua_State* state, script_commands*) {
    KS50::LuaPushFunction(state, &LuaContextDebug);
}

// For methods that read their arguments from the Lua stack themselves and return the number of
// results they pushed, as `msg_send_lua` returns 1 and `requester_lua` 0.
template <int (script_commands::*Method)(lua_State*)>
void BindRaw(lua_State* state, script_commands* host) {
    KS50::LuaPushMethod(state, host, Method);
}

// Sets the dialog table's "answered" (made when missing) to the value at `index`, or clears it
// with no index (0).
void DialogAnswerSet(lua_State* state, int index) {
    // The stack ends as it began. `index` has to be counted from the bottom, since the pushes made
    // here would shift what a negative index refers to.
    KS50::GetGlobalRaw(state, kDialogTable);
    if (!lua_istable(state, -1)) {
        lua_pop(state, 1);
        // With no table there is no answer to clear, so none is made just for that.
        if (index == 0) {
            return;
        }
        lua_newtable(state);
        // `SetGlobalRaw` takes one reference off the stack; the other stays for writing the field
        // below.
        lua_pushvalue(state, -1);
        KS50::SetGlobalRaw(state, kDialogTable);
    }
    lua_pushstring(state, kAnsweredField);
    if (index == 0) {
        // Storing nil in a Lua table removes the field.
        lua_pushnil(state);
    } else {
        lua_pushvalue(state, index);
    }
    // The table lies under the key and the value, hence -3. The raw write takes both off and runs
    // no metamethod.
    lua_rawset(state, -3);
    lua_pop(state, 1);
}

// One script command: `bind` pushes a single function onto the Lua stack, and the registration
// stores it under `name`.
struct command_row {
    const char* name;
    void (*bind)(lua_State*, script_commands*);
};

// The registration, in its order. The inventory, sound, music and metric commands join this
// table at their places as they are built; the effect commands reach scene objects, so the
// board registers them after these (register_fx_commands).
const command_row kCommands[] = {
    {"script_execute", &BindMember<&script_commands::script_execute>},
    {"whoami", &BindMember<&script_commands::whoami>},
    {"whereami", &BindMember<&script_commands::whereami>},
    {"msg_send", &BindRaw<&script_commands::msg_send_lua>},
    {"goto_scene", &BindMember<&script_commands::goto_scene>},
    {"jump", &BindMember<&script_commands::jump>},
    {"move", &BindMember<&script_commands::move>},
    {"allow_click", &BindMember<&script_commands::allow_click>},
    {"debug_message", &BindMember<&script_commands::debug_message>},
    {"debug_message_fatal", &BindMember<&script_commands::debug_message_fatal>},
    {"debug_dump", &BindMember<&script_commands::debug_dump>},
    {"debug_table", &BindMember<&script_commands::debug_table>},
    {"get_dt", &BindMember<&script_commands::get_dt>},
    {"requester", &BindRaw<&script_commands::requester_lua>},
    {"set_pointer", &BindMember<&script_commands::set_pointer>},
    {"play_flash", &BindMember<&script_commands::play_flash>},
    {"play_video_from_board", &BindRaw<&script_commands::play_video_from_board_lua>},
    {"random", &BindMember<&script_commands::random>},
    {"frandom", &BindMember<&script_commands::frandom>},
    {"user_finished", &BindMember<&script_commands::user_finished>},
    {"check_dawn_sight", &BindMember<&script_commands::check_dawn_sight>},
    {"description", &BindMember<&script_commands::description>},
    {"description_clean", &BindMember<&script_commands::description_clean>},
    {"editor_warning", &BindMember<&script_commands::editor_warning>},
    {"get_item", &bind_sound_command<&sound_commands::get_item>},
    {"game_over", &BindMember<&script_commands::game_over>},
    {"board_state", &BindMember<&script_commands::board_state>},
    {"dont_save_item", &bind_sound_command<&sound_commands::dont_save_item>},
    {"get_inv_item", &bind_sound_command<&sound_commands::get_inv_item>},
    {"get_inv_n", &bind_sound_command<&sound_commands::get_inv_n>},
    {"wtf_kill_inv", &bind_sound_command<&sound_commands::wtf_kill_inv>},
    {"wtf_kill_item", &bind_sound_command<&sound_commands::wtf_kill_item>},
    {"add_drag_on", &bind_sound_command<&sound_commands::add_drag_on>},
    {"fade_in", &bind_sound_command<&sound_commands::fade_in>},
    {"fade_out", &bind_sound_command<&sound_commands::fade_out>},
    {"pers_set_scene_watcher", &BindMember<&script_commands::pers_set_scene_watcher>},
    {"mouse_x", &BindMember<&script_commands::mouse_x>},
    {"mouse_y", &BindMember<&script_commands::mouse_y>},
    {"mouse_lmb", &BindMember<&script_commands::mouse_lmb>},
    {"mouse_rmb", &BindMember<&script_commands::mouse_rmb>},
    {"cue_cue", &bind_sound_command<&sound_commands::cue_cue>},
    {"cue_sting", &bind_sound_command<&sound_commands::cue_sting>},
    {"cue_good", &bind_sound_command<&sound_commands::cue_good>},
    {"cue_bad", &bind_sound_command<&sound_commands::cue_bad>},
    {"cue_lillith", &bind_sound_command<&sound_commands::cue_lillith>},
    {"get_game_state", &BindMember<&script_commands::get_game_state>},
    {"metric_act", &bind_sound_command<&sound_commands::metric_act>},
    {"metric_set", &bind_sound_command<&sound_commands::metric_set>},
    {"config_set", &BindMember<&script_commands::config_set>},
    {"music_level_prog", &bind_sound_command<&sound_commands::music_level_prog>},
    {"context_start", &bind_sound_command<&sound_commands::context_start>},
    {"sfx_load", &bind_sound_command<&sound_commands::sfx_load>},
    {"sfx_play", &bind_sound_command<&sound_commands::sfx_play>},
    {"sfx_stop", &bind_sound_command<&sound_commands::sfx_stop>},
    {"sfx_pause", &bind_sound_command<&sound_commands::sfx_pause>},
    {"sfx_last_played_time", &bind_sound_command<&sound_commands::sfx_last_played_time>},
    {"sfx_pause_all", &bind_sound_command<&sound_commands::sfx_pause_all>},
    {"lua_context_debug", &BindLuaContextDebug},
};

}  // namespace

// Paired with `after_run`: the manager's trace is off between the two calls. A control made
// without a manager does nothing.
void sh_timed_control::before_run() {
    if (manager_ != nullptr) {
        manager_->trace = false;
    }
}

void sh_timed_control::after_run() {
    if (manager_ != nullptr) {
        // Set to true whatever it was before the run; the earlier value is not kept.
        manager_->trace = true;
    }
}

// `owner` may be null; the commands check for it when they are called. The board is asked for its
// message manager here, so it must have one by now if the timed control is to switch its trace.
void script_commands::register_script_commands(KS50::TScript& script, command_board* owner) {
    script_ = &script;
    board_ = owner;
    lua_State* state = script.GetState();
    for (const command_row& row : kCommands) {
        // `bind` leaves the function on top of the stack and `SetGlobalRaw` takes it from there,
        // so the stack is level again after each row.
        row.bind(state, this);
        KS50::SetGlobalRaw(state, row.name);
    }
    BindMember<&script_commands::timed_get_t>(state, this);
    KS50::SetGlobalRaw(state, "timed_get_t");

    // Zero stands when `g_music`, its `cue` table or the `idx` in it is missing. The value is read
    // at registration, so the script that sets it has to have run before.
    cue_index_ = 0;
    if (std::unique_ptr<KS50::TLuaTable> music = script.GetGlobalTable("g_music")) {
        if (std::unique_ptr<KS50::TLuaTable> cue = music->GetTable("cue")) {
            cue_index_ = KS50::ScriptInt(cue->GetNumber("idx", 0), 0, "g_music.cue.idx");
        }
    }
    // A repeated registration replaces the control, and with it the manager the old one pointed
    // to.
    timed_control_ =
        std::make_unique<sh_timed_control>(board_ != nullptr ? board_->messages() : nullptr);
}

void script_commands::set_current_object(entity* object) {
    current_object_ = object;
    // The name is kept beside the pointer, so `whoami` and `msg_send` need not touch the object,
    // and a later change of the object's name is not seen here. Null clears both.
    current_object_name_ = object != nullptr ? object->name : TString();
}

void script_commands::script_execute(TString file) {
    if (script_ != nullptr) {
        // Scripts name the file without its folder; `path_helper` tries the enabled prefixes in
        // slot order.
        script_->DoFile(path_helper::find(file));
    }
}

TString script_commands::whoami() {
    return current_object_name_;
}

TString script_commands::whereami() {
    return board_ != nullptr ? board_->current_scene_name() : TString();
}

TString script_commands::msg_send(TString message_name, TString entity_name,
                                  KS50::TLuaTable* arguments) {
    message_mngr* manager = board_ != nullptr ? board_->messages() : nullptr;
    // Without a manager or an argument table nothing is sent and the answer is empty text.
    if (manager == nullptr || arguments == nullptr) {
        return TString();
    }
    // Set again before each send, so the receiver is looked up in the object map the board has
    // now.
    manager->lookup = board_->object_map();
    // An empty receiver means the current object: while "door" is current, a message to "" goes to
    // "door".
    if (entity_name.IsEmpty()) {
        entity_name = current_object_name_;
    }
    return manager->send(message_name, entity_name, *arguments);
}

int script_commands::msg_send_lua(lua_State* state) {
    // Scripts send messages in tight loops: the table handle lives on this frame and lets go
    // of the table when the send is done, rather than waiting in the script's list of call
    // handles until the next call from outside Lua.
    const TString message_name = KS50::lua_get_tstring(state, 1);
    const TString entity_name = KS50::lua_get_tstring(state, 2);
    // The handle takes its table off the top of the stack, so it is given a copy and argument 3
    // stays in place.
    lua_pushvalue(state, 3);
    KS50::TLuaTable arguments(state);
    // Made in a protected call of its own: a refusal is raised once the texts and the handle
    // above are gone.
    KS50::lua_bind::PushResultText(state, msg_send(message_name, entity_name, &arguments));
    return 1;
}

void script_commands::goto_scene(TString scene, bool unload, bool discard) {
    if (board_ != nullptr) {
        // The last argument is false for every change requested from here; scripts have no way to
        // set it.
        board_->request_scene_change(scene, unload, discard, false);
    }
}

// Differs from `move` in the unload flag alone: `jump` passes true and `move` false. Neither sets
// discard, for which a script calls `goto_scene` itself.
void script_commands::jump(TString scene) {
    goto_scene(scene, true, false);
}

void script_commands::move(TString scene) {
    goto_scene(scene, false, false);
}

void script_commands::allow_click(bool allow) {
    if (board_ != nullptr) {
        board_->click_gate().allow_click(allow);
    }
}

void script_commands::debug_message(TString text) {
    // The script's text is logged as it is: a "%" in it is never read as a conversion.
    game_log(kScriptChannel, "%s", text.CStr());
}

void script_commands::debug_message_fatal(TString text) {
    game_log_fatal(kScriptChannel, "%s", text.CStr());
}

void script_commands::debug_dump(TString table_name) {
    if (board_ != nullptr) {
        // `debug_dump("inv")` saves the table "inv" under the name "dump_inv".
        board_->save_table(TString(kDumpPrefix) + table_name, table_name);
    }
}

void script_commands::debug_table(KS50::TLuaTable* table) {
    // Null or a value that is not a table is ignored, so a script may pass a variable that was not
    // set.
    if (table != nullptr && table->IsTable()) {
        table_dump(*table, 0);
    }
}

float script_commands::get_dt() {
    return game_frame_time();
}

void script_commands::requester(TString body, TString title, float x, float y) {
    if (board_ != nullptr) {
        board_->show_requester(body, title, x, y);
    }
}

void script_commands::set_pointer(TString name) {
    if (board_ != nullptr) {
        board_->set_pointer(name);
    }
}

void script_commands::play_flash(TString movie) {
    if (board_ != nullptr) {
        board_->flash_request(movie);
    }
}

// Arguments are body, title, x, y and an optional answer function. The function sits in the dialog
// table just while the board's call runs, so whoever needs it must fetch it before
// `show_requester` returns.
int script_commands::requester_lua(lua_State* state) {
    // Setting and clearing the answer can be refused memory, which raises past this frame: it
    // happens while no text of the call is alive.
    const bool answer = lua_isfunction(state, 5);
    // Without a function the dialog table is left untouched, both before and after the call.
    if (answer) {
        DialogAnswerSet(state, 5);
    }
    {
        // The inner block ends the life of the texts before the clearing below: a Lua error raised
        // there may jump past this frame without running their destructors.
        const TString body = KS50::lua_get_tstring(state, 1);
        const TString title = KS50::lua_get_tstring(state, 2);
        requester(body, title, KS50::lua_get_float(state, 3), KS50::lua_get_float(state, 4));
    }
    if (answer) {
        DialogAnswerSet(state, 0);
    }
    return 0;
}

int script_commands::play_video_from_board_lua(lua_State* state) {
    const TString movie = KS50::lua_get_tstring(state, 1);
    std::unique_ptr<KS50::TLuaFunction> ended;
    // The callback is optional; anything but a function as second argument gives the board a null
    // handle.
    if (lua_isfunction(state, 2)) {
        // Copied to the top of the stack, where the handle takes it from.
        lua_pushvalue(state, 2);
        ended = std::make_unique<KS50::TLuaFunction>(state);
    }
    if (board_ != nullptr) {
        // The board becomes the owner of the callback. With no board the handle is dropped on
        // return and the function is not called.
        board_->video_request(movie, std::move(ended));
    }
    return 0;
}

// `random(6)` gives 0 to 5; `random(0)` and negative arguments give 0.
int script_commands::random(int n) {
    return random_below(n);
}

// `frandom(10, 4)` gives a value from 8 up to, but not including, 12.
float script_commands::frandom(float centre, float width) {
    return random_around(centre, width);
}

bool script_commands::user_finished() {
    return board_ != nullptr && board_->user_int("finished", 0) != 0;
}

bool script_commands::check_dawn_sight() {
    // The setting is stored as text, and any number other than 0 counts as true. It is read on
    // each call, not kept.
    return KS50::TSettings::Get("dawnsight", "").ToInt() != 0;
}

void script_commands::description(TString text_id) {
    if (board_ != nullptr) {
        // Scripts pass the id of a text, not the text; the board turns it into the words to show.
        board_->show_description(board_->game_text(text_id));
    }
}

void script_commands::description_clean() {
    if (board_ != nullptr) {
        board_->hide_description();
    }
}

// Accepted and ignored, so scripts that call it run on.
void script_commands::editor_warning(TString) {}

void script_commands::game_over() {
    if (board_ != nullptr) {
        board_->game_over_save();
    }
}

int script_commands::board_state() {
    // Zero is also the answer when there is no board, so it does not prove that the board is in a
    // state numbered 0.
    return board_ != nullptr ? board_->flow_state() : 0;
}

// A second script name for the number `board_state` gives.
int script_commands::get_game_state() {
    return board_state();
}

void script_commands::pers_set_scene_watcher(KS50::TLuaTable* table) {
    if (board_ == nullptr || table == nullptr) {
        return;
    }
    // The watcher is tied to the scene that is current at this moment, not to one named in the
    // table; its function is the table's field "f".
    board_->scene_watcher_set(board_->current_scene_name(), table->GetFunction("f"));
}

float script_commands::mouse_x() {
    return mouse_state::get().x;
}

float script_commands::mouse_y() {
    return mouse_state::get().y;
}

bool script_commands::mouse_lmb() {
    return mouse_state::get().button_down(mouse_state::kLeft);
}

bool script_commands::mouse_rmb() {
    return mouse_state::get().button_down(mouse_state::kRight);
}

// The value goes in as text; a reader that wants a number converts it, as `check_dawn_sight` does.
void script_commands::config_set(TString key, TString value) {
    KS50::TSettings::Set(key, value);
}

float script_commands::timed_get_t() {
    return timed_fraction_;
}

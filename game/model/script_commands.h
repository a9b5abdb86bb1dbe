// The host of the game's global Lua commands. Scene, object and menu scripts drive the game
// through these globals of the game's main script; each is a member of this host, bound with
// the native binding, so the host must outlive the script's use of them (a new board
// registers again and replaces them).
//
// The host lives inside the board but sees it only through `command_board`: the board belongs
// to the game's flow, above this layer, and fills the interface in.
#pragma once

#include <memory>

#include "core/script/lua_bindable.h"
#include "core/text/string.h"

struct lua_State;

class sound_commands;
class allow_click_counter;
class entity;
class message_mngr;
class object_registry;

namespace KS50 {
class TLuaFunction;
class TLuaTable;
class TScript;
}  // namespace KS50

// What the commands ask of the board. Requests only: the board carries them out in its later
// updates.
class command_board {
public:
    virtual ~command_board() = default;

    virtual void request_scene_change(const KS50::TString& scene, bool unload, bool discard,
                                      bool resume) = 0;
    virtual void show_requester(const KS50::TString& body, const KS50::TString& title, float x,
                                float y) = 0;
    virtual void show_description(const KS50::TString& text) = 0;
    // The display text of a string-table id.
    virtual KS50::TString game_text(const KS50::TString& id) const = 0;
    virtual void hide_description() = 0;
    // Empty while no scene is current.
    virtual KS50::TString current_scene_name() const = 0;
    // The index of the flow state last requested.
    virtual int flow_state() const = 0;
    virtual object_registry* object_map() = 0;
    virtual message_mngr* messages() = 0;
    virtual allow_click_counter& click_gate() = 0;
    virtual void set_pointer(const KS50::TString& name) = 0;
    virtual int user_int(const KS50::TString& key, int fallback) const = 0;
    virtual void flash_request(const KS50::TString& movie) = 0;
    // `ended` (may be null) runs once the movie is over, skipped or not.
    virtual void video_request(const KS50::TString& movie,
                               std::unique_ptr<KS50::TLuaFunction> ended) = 0;
    // Starts the save that ends a game, with the board's own completion task.
    virtual void game_over_save() = 0;
    virtual void scene_watcher_set(const KS50::TString& scene,
                                   std::unique_ptr<KS50::TLuaFunction> watcher) = 0;
    // Writes the Lua global table as text beside the player's saved data.
    virtual void save_table(const KS50::TString& blob, const KS50::TString& table_name) = 0;
};

// Called by a timed effect around each entry's "run" function.
class timed_control_callback {
public:
    virtual ~timed_control_callback() = default;
    virtual void before_run() {}
    virtual void after_run() {}
};

// Keeps the messages sent from inside a timed entry's function out of the trace.
class sh_timed_control : public timed_control_callback {
public:
    explicit sh_timed_control(message_mngr* manager) : manager_(manager) {}
    void before_run() override;
    void after_run() override;

private:
    message_mngr* manager_;
};

class script_commands : public KS50::TLuaBindable {
public:
    script_commands() = default;
    script_commands(const script_commands&) = delete;
    script_commands& operator=(const script_commands&) = delete;

    // Binds every command as a global of the script (in the registration's order), then
    // `timed_get_t`, reads the cue index from g_music.cue.idx and makes the timed control.
    void register_script_commands(KS50::TScript& script, command_board* owner);

    // The object whose script code runs now (null: none), and its name.
    void set_current_object(entity* object);
    entity* current_object() const { return current_object_; }
    const KS50::TString& current_object_name() const { return current_object_name_; }
    float* timed_fraction() { return &timed_fraction_; }
    sh_timed_control* timed_control() const { return timed_control_.get(); }
    command_board* board() const { return board_; }
    int cue_index() const { return cue_index_; }
    // The sound commands serving this host, set by them while they live (null: none).
    sound_commands* sounds() const { return sounds_; }
    void sounds_set(sound_commands* sounds) { sounds_ = sounds; }

    // The commands.
    void script_execute(KS50::TString file);
    KS50::TString whoami();
    KS50::TString whereami();
    KS50::TString msg_send(KS50::TString message_name, KS50::TString entity_name,
                           KS50::TLuaTable* arguments);
    // The Lua form of msg_send: the argument table is held only for the length of the send.
    int msg_send_lua(lua_State* state);
    void goto_scene(KS50::TString scene, bool unload, bool discard);
    void jump(KS50::TString scene);
    void move(KS50::TString scene);
    void allow_click(bool allow);
    void debug_message(KS50::TString text);
    void debug_message_fatal(KS50::TString text);
    void debug_dump(KS50::TString table_name);
    void debug_table(KS50::TLuaTable* table);
    float get_dt();
    void requester(KS50::TString body, KS50::TString title, float x, float y);
    // The Lua form: body, title, x, y and, when a function follows, what the requester's button
    // runs as the player answers it. The requester's window takes the function from the dialog
    // table ("answered") as the board makes it, and it leaves the table again once the board is
    // done, so that no other requester answers with it (nor one the board did not show).
    int requester_lua(lua_State* state);
    void set_pointer(KS50::TString name);
    void play_flash(KS50::TString movie);
    // The movie's name and, when a function follows, what runs once the movie is over: played
    // to its end, skipped by the player, or refused.
    int play_video_from_board_lua(lua_State* state);
    int random(int n);
    float frandom(float centre, float width);
    bool user_finished();
    bool check_dawn_sight();
    void description(KS50::TString text_id);
    void description_clean();
    void editor_warning(KS50::TString text);
    void game_over();
    int board_state();
    int get_game_state();
    void pers_set_scene_watcher(KS50::TLuaTable* table);
    float mouse_x();
    float mouse_y();
    bool mouse_lmb();
    bool mouse_rmb();
    void config_set(KS50::TString key, KS50::TString value);
    float timed_get_t();

private:
    entity* current_object_ = nullptr;
    KS50::TString current_object_name_;
    float timed_fraction_ = 0;
    int cue_index_ = 0;
    std::unique_ptr<sh_timed_control> timed_control_;
    command_board* board_ = nullptr;
    KS50::TScript* script_ = nullptr;
    sound_commands* sounds_ = nullptr;
};

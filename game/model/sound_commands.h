// The game's inventory, sound, music and metric commands: the globals through which scene and
// object scripts manage the inventory, play sound effects by number, drive the music and the
// screen curtain, and feed the play metrics. They are registered with the other commands of
// the command host, in its order; each works on the board that owns the host.
//
// The board belongs to the game's flow, above this layer: it reaches these commands through
// `sound_command_board` and keeps a `sound_commands` for its host, which holds the sound
// registry and the cue sounds for as long as the board lives.
#pragma once

#include <map>
#include <memory>
#include <type_traits>
#include <vector>

#include "core/script/lua_bind.h"
#include "core/text/string.h"
#include "game/model/object_sound.h"

struct lua_State;

class entity;
class script_commands;

namespace KS50 {
class TLuaTable;
}  // namespace KS50

// One song of the music manager; only the manager looks inside.
class music_song;

// What the commands see of a music context of the board's music manager (the context itself
// lives with the music, above this layer): its songs, in order, and the interrupt.
class music_context_link {
public:
    virtual ~music_context_link() = default;
    virtual int song_count() const = 0;
    // Index from 0.
    virtual music_song* song_at(int index) const = 0;
    // Plays the song over the program, which fades out until it ends (null: no song).
    virtual void play_interrupt(music_song* song, bool immediate) = 0;
};

// What the commands ask of the board and its neighbours.
class sound_command_board {
public:
    virtual ~sound_command_board() = default;

    // Scene objects: by name in the board's object map with no context, or with the context
    // of the board's scene entity.
    virtual entity* object_find(const KS50::TString& name) = 0;
    virtual entity* scene_object_find(const KS50::TString& name) = 0;
    // Puts a picked scene item into the inventory.
    virtual bool pick_item(entity* object, float x, float y) = 0;
    // Index from 0; null when the slot is empty or out of range.
    virtual entity* inventory_item_at(int index) = 0;
    virtual int inventory_count() = 0;
    virtual void inventory_clear() = 0;
    virtual void inventory_remove(entity* object) = 0;
    virtual entity* dragged_get() = 0;
    virtual void drag_cancel() = 0;
    // The inventory's persistence leaves the item out when it saves.
    virtual void unsaved_item_add(const KS50::TString& name) = 0;
    // Appends to the shown scene's draggables, through the scene entity.
    virtual void draggable_add(entity* object) = 0;
    // Registers the sound under the current scene unless already listed.
    virtual void scene_sound_add(object_sound* sound) = 0;
    // Empty while no scene is current.
    virtual KS50::TString current_scene_name() const = 0;
    // The scene's name in the board's scene-name map, or the name itself.
    virtual KS50::TString scene_display_name(const KS50::TString& scene) = 0;

    virtual void music_map_load(KS50::TLuaTable& table) = 0;
    // Null when there is none.
    virtual music_context_link* music_current() = 0;
    // The song at an index from 0 of the context that holds the cues (`g_music`); null beyond
    // it.
    virtual music_song* music_cue_at(int index) = 0;

    // The screen curtain: a negative time selects 0.5 s; an alpha outside 0..1 selects 0.9
    // (applied at the next show).
    virtual void fader_set_time(float seconds) = 0;
    virtual void fader_set_max_alpha(float alpha) = 0;
    virtual void fader_show(float centre_x, float centre_y) = 0;
    virtual void fader_hide() = 0;
};

// The board's sounds by number: ids start at 1 and are never 0; an id given back is handed
// out again before a new one.
class sound_registry {
public:
    int add(std::unique_ptr<object_sound> sound);
    // Null for an id that is not registered.
    object_sound* find(int id) const;
    // Deletes the sound and keeps its id for the next sound.
    void remove(int id);
    // Deletes every sound; ids start at 1 again.
    void clear();
    size_t size() const { return sounds_.size(); }

private:
    std::map<int, std::unique_ptr<object_sound>> sounds_;
    std::vector<int> free_ids_;
    int next_id_ = 1;
};

class sound_commands : public KS50::TLuaBindable {
public:
    enum cue { kCueSting, kCueGood, kCueBad, kCueLillith, kCueCount };

    // Serves the commands of `host` on `owner` from now until destruction; registration of
    // the host binds to it. Both must outlive this object.
    sound_commands(script_commands& host, sound_command_board& owner);
    ~sound_commands();
    sound_commands(const sound_commands&) = delete;
    sound_commands& operator=(const sound_commands&) = delete;

    // The commands of the host; a host with none gets commands that do nothing.
    static sound_commands& of(const script_commands* host);

    // Loads the four cue sounds (board set-up).
    void load_cue_sounds();
    object_sound& cue_sound(cue which) { return cue_sounds_[which]; }
    static const char* cue_sound_file(cue which);
    sound_registry& sounds() { return sounds_; }

    // Inventory and scene objects.
    bool get_item(KS50::TString name, float x, float y);
    KS50::TString get_inv_item(int slot);
    int get_inv_n();
    void wtf_kill_inv();
    void wtf_kill_item(KS50::TString name);
    void dont_save_item(KS50::TString name);
    void add_drag_on(KS50::TString name);
    // Music and the curtain.
    void fade_in(float seconds);
    void fade_out(float seconds);
    void cue_cue();
    void music_level_prog(KS50::TLuaTable* table);
    void context_start(int song, bool flag);
    // Sounds.
    void cue_sting();
    void cue_good();
    void cue_bad();
    void cue_lillith();
    int sfx_load(KS50::TString file, bool looping);
    // sfx_play and sfx_stop read the calling script's position for their error line.
    int sfx_play(lua_State* state);
    int sfx_stop(lua_State* state);
    void sfx_pause(int id, bool paused);
    float sfx_last_played_time(int id);
    void sfx_pause_all(bool paused);
    // Metrics.
    void metric_act(KS50::TString task);
    void metric_set(KS50::TString key, KS50::TString value);

private:
    sound_commands() = default;

    script_commands* host_ = nullptr;
    sound_command_board* board_ = nullptr;
    sound_registry sounds_;
    object_sound cue_sounds_[kCueCount];
};

// Binds one command of the host's board as the value on top of the stack; for the command
// host's registration table.
template <auto Member>
void bind_sound_command(lua_State* state, script_commands* host) {
    sound_commands& commands = sound_commands::of(host);
    if constexpr (std::is_same_v<decltype(Member), int (sound_commands::*)(lua_State*)>) {
        KS50::LuaPushMethod(state, &commands, Member);
    } else {
        KS50::PushMemberClosure(state, &commands, Member);
    }
}

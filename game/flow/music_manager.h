// The game's music: numbered music contexts, each a small program of songs, of which one is
// current. Scripts drive it through seven globals; the board picks a context per scene
// through its music map, and the menus build contexts of their own. One per process, made by
// the start-up and stepped once per frame by whoever owns the music at the time.
#pragma once

#include <memory>

#include "core/script/lua_bindable.h"
#include "core/text/string.h"
#include "game/flow/music_context.h"
#include "game/model/handle_table.h"

namespace KS50 {
class TLuaTable;
class TScript;
}  // namespace KS50

class music_manager : public KS50::TLuaBindable {
public:
    // Song groups: the songs of programs and of `music_load` play at the music volume, those
    // of `g_music` (cues) with the sound effects.
    static constexpr int kProgramGroup = 1;
    static constexpr int kGlobalGroup = 0;

    // The manager of the process (the last made and not yet deleted), or null.
    static music_manager* get();

    music_manager();
    ~music_manager();
    music_manager(const music_manager&) = delete;
    music_manager& operator=(const music_manager&) = delete;

    // Binds the seven globals, reads `music_settings` and makes the current, global context of
    // the songs of `g_music`, writing each song's index into its entry's `idx`.
    void register_script(KS50::TScript& script);

    int create_context();
    // A context made from a program table; the current context stays.
    int load_program(const KS50::TLuaTable& table);
    // Stops the current context's program (fading) and makes the context of the id current;
    // an id of no context leaves none current.
    void select_context(int id);
    void delete_context(int id);
    // Adds a song of the program group to the current context: its index, 0 without one.
    int load(const KS50::TString& name, float time);
    // Appends a step playing the song of that index to the current context's program.
    void program_add_song(int index);
    void play(int step, bool immediate);
    bool is_running() const { return current != nullptr && current->running; }
    void update();

    music_context* context(int id) const { return contexts.find(id); }

    handle_table<music_context> contexts;
    float def_fade = 0;
    music_context* current = nullptr;
    music_context* global = nullptr;
    int current_id = 0;

private:
    // The seven script globals.
    int lua_load_program_conf(KS50::TLuaTable* table);
    int lua_load(KS50::TString name, float time) { return load(name, time); }
    void lua_play(int step, bool immediate) { play(step, immediate); }
    void lua_pause(bool pause, bool immediate);
    void lua_context_play(int index, bool immediate);
    void lua_context_global(int index, bool immediate);
    void lua_context_return();

    void load_global_songs(KS50::TScript& script);
    // Takes the context out of the others' way before it goes: an interrupt of another context
    // may be one of its songs.
    void release_songs_of(music_context* doomed);
};

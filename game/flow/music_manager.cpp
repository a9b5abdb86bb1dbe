/*
 * Keeps the music contexts by id and passes the calls of scripts and of the game on to the current
 * one; without a current context those calls do nothing. register_script comes first, as it reads
 * the default fade and makes the context of the global songs, which is also the first current one.
 * update steps all contexts, not just the current one. A context can play a song of another as its
 * interrupt, so a context is removed only after release_songs_of has cut such ties in both
 * directions.
 */
#include "game/flow/music_manager.h"

#include <lua.hpp>

#include "core/script/lua_bind.h"
#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "game/model/game_log.h"

using KS50::TString;

namespace {

// Set by the newest manager; a destructor clears it only if it still points to its own object.
music_manager* g_manager = nullptr;

constexpr const char* kSettingsTable = "music_settings";
constexpr const char* kGlobalSongsTable = "g_music";
// A script passes the number stored here to `music_context_global` to play that entry's song.
constexpr const char* kIndexKey = "idx";

}  // namespace

music_manager* music_manager::get() {
    return g_manager;
}

music_manager::music_manager() {
    g_manager = this;
}

music_manager::~music_manager() {
    current = nullptr;
    global = nullptr;
    // Interrupts point across contexts: each goes only after the others let go of its songs.
    while (!contexts.empty()) {
        // Copied out, because the entry that holds the id goes with the removal.
        const int id = contexts.objects().begin()->first;
        release_songs_of(contexts.find(id));
        contexts.remove(id);
    }
    if (g_manager == this) {
        g_manager = nullptr;
    }
}

void music_manager::register_script(KS50::TScript& script) {
    lua_State* state = script.GetState();
    KS50::PushMemberClosure(state, this, &music_manager::lua_load_program_conf);
    KS50::SetGlobalRaw(state, "music_load_program_conf");
    KS50::PushMemberClosure(state, this, &music_manager::lua_load);
    KS50::SetGlobalRaw(state, "music_load");
    KS50::PushMemberClosure(state, this, &music_manager::lua_play);
    KS50::SetGlobalRaw(state, "music_play");
    KS50::PushMemberClosure(state, this, &music_manager::lua_pause);
    KS50::SetGlobalRaw(state, "music_pause");
    KS50::PushMemberClosure(state, this, &music_manager::lua_context_play);
    KS50::SetGlobalRaw(state, "music_context_play");
    KS50::PushMemberClosure(state, this, &music_manager::lua_context_global);
    KS50::SetGlobalRaw(state, "music_context_global");
    KS50::PushMemberClosure(state, this, &music_manager::lua_context_return);
    KS50::SetGlobalRaw(state, "music_context_return");

    // Read before the global songs are loaded, since each song record takes its own copy of
    // def_fade. def_pause is static and so shared by all songs.
    if (std::unique_ptr<KS50::TLuaTable> settings = script.GetGlobalTable(kSettingsTable)) {
        def_fade = static_cast<float>(settings->GetNumber("def_fade", 0));
        music_song::def_pause = static_cast<float>(settings->GetNumber("def_pause", 0));
    }
    load_global_songs(script);
}

void music_manager::load_global_songs(KS50::TScript& script) {
    const int id = create_context();
    select_context(id);
    // Set even when there is no `g_music` table, so that the game starts with a current context.
    // This one gets songs but no steps: its songs are played as interrupts.
    global = current;
    std::unique_ptr<KS50::TLuaTable> songs = script.GetGlobalTable(kGlobalSongsTable);
    if (!songs) {
        return;
    }
    std::unique_ptr<KS50::TLuaObjectWrapper> key;
    while (std::unique_ptr<KS50::TLuaObjectWrapper> value = songs->Next(&key)) {
        if (!value->IsTable()) {
            continue;
        }
        KS50::TLuaTable entry(*value);
        // An entry {"cue", 30} gives a song named "cue" with time 30; if it is the first one
        // visited, its `idx` becomes 1. The numbers follow the traversal, so scripts should read
        // `idx` and not count entries.
        music_song_record record;
        record.name = entry.GetStringAt(1, "");
        record.time = static_cast<float>(entry.GetNumberAt(2, 0));
        record.fade = def_fade;
        record.group = kGlobalGroup;
        // Set on the entry itself, whatever its key: no key is pasted into source.
        entry.SetNumber(kIndexKey, global->song_add(record));
    }
}

int music_manager::create_context() {
    return contexts.add(std::make_unique<music_context>());
}

int music_manager::load_program(const KS50::TLuaTable& table) {
    const int id = create_context();
    contexts.find(id)->program_load(table, def_fade);
    return id;
}

// Selecting the current id again returns early and leaves its music playing. A newly selected
// context is not started here: that takes a call of play.
void music_manager::select_context(int id) {
    if (id == current_id) {
        return;
    }
    if (current != nullptr) {
        // Only begins the fade-out; the context stays in the table, where update goes on stepping
        // it until the fade is done.
        current->stop(false);
    }
    current_id = id;
    current = contexts.find(id);
    if (current == nullptr) {
        current_id = 0;
    }
}

void music_manager::delete_context(int id) {
    music_context* doomed = contexts.find(id);
    if (doomed == nullptr) {
        return;
    }
    if (doomed == current) {
        current = nullptr;
        // Reset together with current, because select_context compares ids alone to tell whether
        // there is anything to do.
        current_id = 0;
    }
    if (doomed == global) {
        global = nullptr;
    }
    release_songs_of(doomed);
    contexts.remove(id);
}

// If context 3 plays a song of the global context, removing 3 stops that song but leaves it in its
// owner, while removing the global one also clears the interrupt of 3. The doomed context's main
// and previous are its own songs, and its destructor stops them.
void music_manager::release_songs_of(music_context* doomed) {
    // Its own interrupt may be a song of another context, which nobody would step any more.
    if (doomed->interrupt != nullptr) {
        doomed->interrupt->stop();
        doomed->interrupt = nullptr;
    }
    for (const auto& [id, other] : contexts.objects()) {
        if (other.get() != doomed && other->interrupt != nullptr &&
            doomed->owns(other->interrupt)) {
            other->interrupt->stop();
            other->interrupt = nullptr;
        }
    }
}

// Adds the song but no step: it sounds once program_add_song has put its index in the program, or
// as an interrupt. Songs count from 1, so 0 can stand for no context.
int music_manager::load(const TString& name, float time) {
    if (current == nullptr) {
        return 0;
    }
    music_song_record record;
    record.name = name;
    record.time = time;
    record.fade = def_fade;
    record.group = kProgramGroup;
    return current->song_add(record);
}

void music_manager::program_add_song(int index) {
    if (current != nullptr) {
        current->step_add(music_context::kStepPlay, index);
    }
}

void music_manager::play(int step, bool immediate) {
    if (current != nullptr) {
        current->play_step(step, immediate);
    }
}

void music_manager::update() {
    // Contexts no longer current are stepped too, or their fade-outs would hang halfway.
    for (const auto& [id, context] : contexts.objects()) {
        context->update();
    }
}

// Returns the id of the new context, an empty one when no table is given; the current context does
// not change.
int music_manager::lua_load_program_conf(KS50::TLuaTable* table) {
    if (table == nullptr) {
        return create_context();
    }
    return load_program(*table);
}

void music_manager::lua_pause(bool pause, bool immediate) {
    if (current != nullptr) {
        current->pause(pause, immediate);
    }
}

// An index out of range gives a null song, which still fades out the program's song.
void music_manager::lua_context_play(int index, bool immediate) {
    if (current != nullptr) {
        current->play_interrupt(current->song(index), immediate);
    }
}

void music_manager::lua_context_global(int index, bool immediate) {
    if (current != nullptr) {
        // The song stays owned by the global context while the current one steps it as its
        // interrupt, which is why release_songs_of searches the other contexts.
        current->play_interrupt(global != nullptr ? global->song(index) : nullptr, immediate);
    }
}

void music_manager::lua_context_return() {
    if (current != nullptr) {
        current->resume();
    }
}

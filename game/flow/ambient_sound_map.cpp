/*
 * Plays background sound for the scene the board is in. The board preloads a scene's atmosphere
 * when it makes the scene, then reports each entry through scene_changed, which looks for what
 * preload stored and starts its loop. After that, update runs one timer and plays a random
 * one-shot from the current atmosphere when it expires. The map owns the atmospheres, so current
 * is a borrowed pointer into it.
 */
#include "game/flow/ambient_sound_map.h"

#include "core/files/file_index.h"
#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "game/flow/sound_folder_name.h"
#include "game/model/random_helpers.h"

using KS50::TString;

namespace {

TString key_of(const TString& loc, const TString& group) {
    return loc + "_" + group;
}

}  // namespace

ambient_sound_map::ambient_sound_map() {
    // The base is the middle of the range and the spread its full width: 13 with a spread of 3
    // gives 13 - 1.5 = 11.5 up to 13 + 1.5 = 14.5 seconds.
    one_shot_timer.range_set(kOneShotBase, kOneShotSpread);
}

ambient_sound_map::~ambient_sound_map() = default;

bool ambient_sound_map::entry_of(const TString& scene, TString& loc, TString& group) const {
    // Resolved at every call rather than kept, so a window script made after this object is still
    // found.
    KS50::TScript* script = script_ != nullptr ? script_ : window_script();
    if (script == nullptr) {
        return false;
    }
    std::unique_ptr<KS50::TLuaTable> map = script->GetGlobalTable(kTable);
    std::unique_ptr<KS50::TLuaTable> entry = map ? map->GetTable(scene) : nullptr;
    if (!entry) {
        return false;
    }
    loc = entry->GetString("loc", "");
    group = entry->GetString("group", "");
    return true;
}

void ambient_sound_map::preload(const TString& scene) {
    TString loc, group;
    if (entry_of(scene, loc, group)) {
        get_or_load(loc, group);
    }
}

ambient_sound_map::atmosphere* ambient_sound_map::get_or_load(const TString& loc,
                                                              const TString& group) {
    const TString key = key_of(loc, group);
    auto found = atmospheres.find(key);
    if (found != atmospheres.end()) {
        return found->second.get();
    }
    if (!sound_folder_name_ok(loc, "ambient place", kChannel) ||
        !sound_folder_name_ok(group, "ambient group", kChannel)) {
        // A refused pair is not stored, so asking for it again checks and refuses the names again.
        return nullptr;
    }
    auto made = std::make_unique<atmosphere>();
    const TString place = TString(kFolder) + loc + "/";
    made->loop.load(place + kLoopFile, true, 0);
    // The index's own order (lower-cased names): the same draw picks the same sound everywhere.
    const TString folder = place + group + "/";
    TString name;
    while (KS50::FindNextIndexedFile(folder, name, false)) {
        auto shot = std::make_unique<object_sound>();
        shot->load(name, false, 0);
        made->one_shots.push_back(std::move(shot));
    }
    // Taken before the move, which leaves made null. The atmosphere itself stays at the same
    // address inside its unique_ptr, so current stays valid while more are added.
    atmosphere* kept = made.get();
    atmospheres[key] = std::move(made);
    return kept;
}

void ambient_sound_map::scene_changed(const TString& scene) {
    if (current != nullptr) {
        current->loop.stop();
    }
    TString loc, group;
    if (!entry_of(scene, loc, group)) {
        return;
    }
    auto found = atmospheres.find(key_of(loc, group));
    if (found != atmospheres.end()) {
        current = found->second.get();
        object_sound_play(current->loop);
    }
    one_shot_timer.start();
}

void ambient_sound_map::update() {
    one_shot_timer.tick();
    if (!one_shot_timer.take_expired()) {
        return;
    }
    if (current != nullptr && !current->one_shots.empty()) {
        // The remainder keeps the index in range: with 3 one-shots a draw of 7 picks index 1. The
        // emptiness test above must come first, as a remainder by zero is undefined.
        const size_t pick = random_next() % current->one_shots.size();
        object_sound_play(*current->one_shots[pick]);
        // Started again after a sound has played; without one-shots the timer rests until
        // scene_changed starts it.
        one_shot_timer.start();
    }
}

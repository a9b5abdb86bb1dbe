/*
 * Keeps a list of sounds, each paired with its scene, and carries the files of the playing ones
 * through a save as a Lua array. A save step fills the global table and has the manager store it;
 * a load reads it back and starts the listed sounds whose files it names. Sounds therefore have to
 * be added before the load runs, and stored names that match none are passed over. The list holds
 * plain pointers, so a sound must be removed before it is destroyed.
 */
#include "game/flow/mod_sounds.h"

#include <algorithm>
#include <memory>

#include "core/script/lua_object_wrapper.h"
#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "game/flow/pers_table_mod.h"
#include "game/model/game_log.h"
#include "game/model/object_sound.h"

using KS50::TString;

namespace {

constexpr const char* kChannel = "mod_sounds";

}  // namespace

TString mod_sounds::table_key() const {
    return module_key(*this, kName);
}

bool mod_sounds::holds(const object_sound* sound) const {
    return std::any_of(sounds.begin(), sounds.end(),
                       [sound](const auto& pair) { return pair.second == sound; });
}

void mod_sounds::add_sound(const scene* key, object_sound* sound) {
    // A sound already listed keeps its first scene: adding it under another key changes nothing.
    if (sound != nullptr && !holds(sound)) {
        sounds.emplace_back(key, sound);
    }
}

void mod_sounds::remove_scene(const scene* key) {
    sounds.erase(std::remove_if(sounds.begin(), sounds.end(),
                                [key](const auto& pair) { return pair.first == key; }),
                 sounds.end());
}

void mod_sounds::remove_sound(const object_sound* sound) {
    sounds.erase(std::remove_if(sounds.begin(), sounds.end(),
                                [sound](const auto& pair) { return pair.second == sound; }),
                 sounds.end());
}

void mod_sounds::stop_all() {
    for (const auto& [key, sound] : sounds) {
        // The kept voice goes with its playing flag, so that a later save lists no stopped loop.
        sound->stop();
        sound->stop_all();
    }
}

void mod_sounds::play_named(const TString& name) {
    for (const auto& [key, sound] : sounds) {
        if (sound->file() == name) {
            object_sound_play(*sound);
        }
    }
}

int mod_sounds::save_step() {
    if (manager == nullptr || manager->script == nullptr) {
        return 0;
    }
    const TString key = table_key();
    // Emptied first, or a shorter list would keep old names: after three names, one new name would
    // leave indexes 1 and 2.
    set_empty_table(*manager->script, key);
    if (std::unique_ptr<KS50::TLuaTable> table = manager->script->GetGlobalTable(key)) {
        // From index 0: the stored array is read back in the table's own order anyway.
        int i = 0;
        for (const auto& [owner, sound] : sounds) {
            if (sound->playing()) {
                // The index advances only for playing sounds: with the second of three silent, the
                // others get 0 and 1.
                table->SetStringAt(i++, sound->file());
            }
        }
    }
    manager->save_table(kName, key);
    return 0;
}

int mod_sounds::load() {
    if (manager == nullptr || !manager->resume || manager->script == nullptr) {
        return 0;
    }
    const TString key = table_key();
    if (!load_stored_table(*manager, key)) {
        return 0;
    }
    std::unique_ptr<KS50::TLuaTable> table = manager->script->GetGlobalTable(key);
    if (!table) {
        return 0;
    }
    std::vector<TString> names;
    std::unique_ptr<KS50::TLuaObjectWrapper> at;
    // `at` carries the position from one `Next` to the following one, starting from null.
    while (std::unique_ptr<KS50::TLuaObjectWrapper> value = table->Next(&at)) {
        if (value->IsString()) {
            names.push_back(value->ToString());
        }
    }
    // A loop plays once, however often its name is stored and whatever started it already: a
    // second start would leave the first voice looping out of reach.
    const std::vector<std::pair<const scene*, object_sound*>> listed = sounds;
    // Walks the copy, so a change to `sounds` while one starts cannot invalidate the iteration.
    for (const auto& [owner, sound] : listed) {
        if (!sound->playing() &&
            std::find(names.begin(), names.end(), sound->file()) != names.end()) {
            game_log(kChannel, "Playing %s again", sound->file().CStr());
            object_sound_play(*sound);
        }
    }
    return 0;
}

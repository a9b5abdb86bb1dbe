// `mod_sounds`, the board's register of scene sounds and their persistence module: the sounds
// that scene objects, sound properties and `sfx_load` made for a scene, each listed with the
// scene it belongs to. A save stores the names of the loops that play; a load plays them again.
// The register owns none of the sounds: a scene record has its sounds forgotten before it
// deletes its objects, and an object that lets go of a sound has it forgotten first, so no
// pointer here outlives its sound.
#pragma once

#include <utility>
#include <vector>

#include "core/text/string.h"
#include "game/flow/pers_manager.h"

class object_sound;
class scene;

class mod_sounds : public pers_mod {
public:
    static constexpr const char* kName = "sounds";

    // Adds the pair unless the sound is registered already, under any scene.
    void add_sound(const scene* key, object_sound* sound);
    void remove_scene(const scene* key);
    void remove_sound(const object_sound* sound);
    // Stops every voice of every registered sound (the scene change's curtain is down).
    void stop_all();
    // Plays every registered sound of that name.
    void play_named(const KS50::TString& name);
    int load() override;
    int save_step() override;

    KS50::TString table_key() const;
    size_t size() const { return sounds.size(); }
    bool holds(const object_sound* sound) const;

    // In the order registered, so that a save lists the loops in a steady order.
    std::vector<std::pair<const scene*, object_sound*>> sounds;
};

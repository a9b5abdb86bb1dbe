// Ambient sound: each scene's atmosphere, a looping bed and every 11.5 to 14.5 s of game time
// one short sound drawn from its folder of one-shots. The script table `ambient_map` names a
// place (`loc`) and a group for each scene; scenes with the same pair share one atmosphere.
// Atmospheres load with their scenes and stay until the board goes.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "core/text/string.h"
#include "game/model/countdown.h"
#include "game/model/object_sound.h"

namespace KS50 {
class TScript;
}  // namespace KS50

class ambient_sound_map {
public:
    static constexpr const char* kTable = "ambient_map";
    static constexpr const char* kFolder = "sounds/ambient/";
    static constexpr const char* kLoopFile = "loop.ogg";
    static constexpr const char* kChannel = "ambient";
    static constexpr float kOneShotBase = 13.0f;
    static constexpr float kOneShotSpread = 3.0f;

    struct atmosphere {
        object_sound loop;
        std::vector<std::unique_ptr<object_sound>> one_shots;
    };

    ambient_sound_map();
    ~ambient_sound_map();
    ambient_sound_map(const ambient_sound_map&) = delete;
    ambient_sound_map& operator=(const ambient_sound_map&) = delete;

    // Loads the scene's atmosphere when `ambient_map` names one.
    void preload(const KS50::TString& scene);
    // The atmosphere of the pair, loaded on first use; null for a refused name.
    atmosphere* get_or_load(const KS50::TString& loc, const KS50::TString& group);
    // Stops the loop; a scene with a loaded atmosphere makes it current and plays its loop.
    void scene_changed(const KS50::TString& scene);
    // Per board frame: the one-shot timer by game time.
    void update();

    // The window manager's script unless one is set (tests).
    void script_set(KS50::TScript* script) { script_ = script; }

    std::map<KS50::TString, std::unique_ptr<atmosphere>> atmospheres;
    atmosphere* current = nullptr;
    countdown one_shot_timer;

private:
    // The scene's loc and group; false when `ambient_map` has no table for it.
    bool entry_of(const KS50::TString& scene, KS50::TString& loc, KS50::TString& group) const;

    KS50::TScript* script_ = nullptr;
};

/*
 * Keeps one looping sound going while scenes share a patch. The patch comes from the script table,
 * else from the level lookup, else it is the scene name itself.
 */
#include "game/flow/patch_music.h"

#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "game/flow/sound_folder_name.h"

using KS50::TString;

void patch_music::scene_entered(const TString& scene) {
    TString patch;
    KS50::TScript* script = script_ != nullptr ? script_ : window_script();
    if (script != nullptr) {
        if (std::unique_ptr<KS50::TLuaTable> map = script->GetGlobalTable(kTable)) {
            patch = map->GetString(scene.CStr(), "");
        }
    }
    if (patch.IsEmpty()) {
        patch = level_of_ ? level_of_(scene) : scene;
    }
    if (patch == current_patch) {
        return;
    }
    // A refused name returns before anything changes, so a sound already playing goes on and
    // current_patch still names it.
    if (!sound_folder_name_ok(patch, "music patch", kChannel)) {
        return;
    }
    if (sound) {
        sound->stop();
        sound.reset();
    }
    sound = std::make_unique<object_sound>();
    sound->load(TString(kFolder) + patch + ".ogg", true, 0, true);
    object_sound_play(*sound);
    current_patch = patch;
}

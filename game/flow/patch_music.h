// The per-level music loop: one sound per patch (by default the scene's level) that plays on
// across the scenes sharing it and changes only when the patch does. The script table
// `patch_map` gives a scene a patch of its own.
#pragma once

#include <functional>
#include <memory>

#include "core/text/string.h"
#include "game/model/object_sound.h"

namespace KS50 {
class TScript;
}  // namespace KS50

class patch_music {
public:
    static constexpr const char* kTable = "patch_map";
    static constexpr const char* kFolder = "sounds/music/musicish/";
    static constexpr const char* kChannel = "music";

    // Turns a scene name into its level name (the board's level list).
    using level_lookup = std::function<KS50::TString(const KS50::TString&)>;

    patch_music() = default;
    patch_music(const patch_music&) = delete;
    patch_music& operator=(const patch_music&) = delete;

    void scene_entered(const KS50::TString& scene);

    void level_lookup_set(level_lookup lookup) { level_of_ = std::move(lookup); }
    // The window manager's script unless one is set (tests).
    void script_set(KS50::TScript* script) { script_ = script; }

    KS50::TString current_patch;
    std::unique_ptr<object_sound> sound;

private:
    level_lookup level_of_;
    KS50::TScript* script_ = nullptr;
};

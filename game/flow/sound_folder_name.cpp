/*
 * Tests a script's name for the substrings that could turn it into a path, and looks up the window
 * script.
 */
#include "game/flow/sound_folder_name.h"

#include "core/window/window_manager.h"
#include "core/window/window_script.h"
#include "game/model/game_log.h"

bool sound_folder_name_ok(const KS50::TString& name, const char* what, const char* channel) {
    // Find gives a position and 0 is a match too, hence >= 0; an empty name passes.
    const bool refused =
        name.Find("..") >= 0 || name.Find("/") >= 0 || name.Find("\\") >= 0 || name.Find(":") >= 0;
    if (refused) {
        game_log(channel, "Refused the %s '%s': it must be one plain name", what, name.CStr());
    }
    return !refused;
}

KS50::TScript* window_script() {
    KS50::TWindowManager* manager = KS50::TWindowManager::Get();
    return manager != nullptr ? manager->GetScript() : nullptr;
}

/*
 * Looks up a scene's object names by index on each call, keeping no copy of the list.
 */
#include "game/flow/scene_menu_cb.h"

#include "game/flow/scene.h"
#include "game/objects/object.h"

KS50::TString scene_menu_cb::item_text(int index) {
    if (scene_ == nullptr || index < 0 || index >= static_cast<int>(scene_->objects.size())) {
        return KS50::TString();
    }
    return scene_->objects[static_cast<size_t>(index)]->name;
}

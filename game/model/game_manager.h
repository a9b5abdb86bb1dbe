// A per-frame helper of the board: updated and drawn every frame, told when the scene
// changes. The board calls its managers but does not own them.
#pragma once

#include "core/text/string.h"

class game_manager {
public:
    virtual ~game_manager() = default;
    virtual void update() {}
    virtual void draw() {}
    virtual void scene_changed(const KS50::TString& /*scene*/) {}
    virtual void set_active(bool on) { active = on; }

    bool active = true;
};

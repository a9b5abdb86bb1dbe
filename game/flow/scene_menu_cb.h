// A scene's column of the debug menu bar (debug runs): the names of the scene's objects in
// order. Choosing one does nothing; the column shows what the scene holds.
#pragma once

#include "game/model/menu_callback.h"

class scene;

class scene_menu_cb : public menu_callback {
public:
    explicit scene_menu_cb(const scene* shown) : scene_(shown) {}
    void select(int) override {}
    // Empty past the last object.
    KS50::TString item_text(int index) override;

private:
    const scene* scene_;
};

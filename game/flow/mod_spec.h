// `mod_spec`, the persistence manager's module of the game's outline: the scene the player is
// in and the list of loaded scenes. This is its fresh-start form: `current_scene` is where a
// new session begins (the first scene of the chosen level) and nothing is read from or written
// to storage yet.
#pragma once

#include "core/text/string.h"
#include "game/flow/pers_manager.h"

class mod_scenes;

class mod_spec : public pers_mod {
public:
    void reset() override { current_scene = KS50::TString(); }

    KS50::TString current_scene;
    bool zero_block_amount = false;
    mod_scenes* scenes_module = nullptr;
};

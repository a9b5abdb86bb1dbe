// `mod_spec`, the persistence module of the game's outline: the click gate's count, the loaded
// scenes and the scene the player is in. A load hands the scene names to the scenes module and
// keeps the current scene for the board to enter; the stored count is never given back to the
// gate (see the source).
#pragma once

#include "core/text/string.h"
#include "game/flow/pers_manager.h"

class board;
class mod_scenes;

class mod_spec : public pers_mod {
public:
    static constexpr const char* kName = "spec";

    // The global table becomes {scenes = {}}.
    void reset() override;
    // Only when the manager has saved data and restores it; see the source.
    int load() override;
    int save_step() override;

    // `key_prefix` + "spec": the global and the storage key.
    KS50::TString table_key() const;

    KS50::TString current_scene;
    // The last load put the player in another scene than the saved one, which the resume could
    // not have (renamed, unknown, none): the board runs the entry of the scene it enters.
    bool current_scene_replaced = false;
    // Set by the state module when it saves a scene change under way: the curtain blocks
    // clicks then, and the restored game must not start blocked.
    bool zero_block_amount = false;
    mod_scenes* scenes_module = nullptr;
    board* owner = nullptr;
};

// `mod_state`, the persistence module of the board's flow state: the state requested last, the
// scene change under way (its target and flags) or the object a break shows. A load puts the
// player back into that state: mid-break the object opens again, and mid-change the change goes
// on from where the save caught it, so that it is carried out once: saved in "end" (the curtain
// fading in) the saved scene comes back and is left as the curtain closes; saved in "start" (the
// scene already left) the target is entered at once. A change whose target was entered before
// the save (only the curtain's fade was left) is saved in play. A game saved mid-drag is saved
// in play, with the dragged item back in the inventory.
#pragma once

#include "core/text/string.h"
#include "game/flow/pers_manager.h"

class board;
class mod_spec;

class mod_state : public pers_mod {
public:
    static constexpr const char* kName = "state";

    // Asks for the state "game".
    void reset() override;
    // In "dragging", the dragged item goes back first.
    void prepare_save() override;
    int load() override;
    int save_step() override;

    KS50::TString table_key() const;

    KS50::TString break_object;
    board* owner = nullptr;
    mod_spec* spec_module = nullptr;
};

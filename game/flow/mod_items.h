// `mod_items`, the persistence module of the inventory: the saved values of the items held, in
// their slot order, written by the datatype writer as the global table "items". A load declares
// each saved item again from its declaration in "scenes/items/scene.lua" with the saved values
// over it and puts it back into the inventory.
#pragma once

#include <set>
#include <string>

#include "core/text/string.h"
#include "game/flow/pers_manager.h"
#include "game/model/var_bind_callback_table.h"

class board;

class mod_items : public pers_mod {
public:
    static constexpr const char* kName = "items";
    static constexpr const char* kItemsFile = "scenes/items/scene.lua";

    // The next load may restore the inventory again.
    void reset() override { load_allowed = true; }
    void unload() override { release(); }
    // Only on a load that restores (no restart) and is allowed to.
    int load() override;
    int save_step() override;

    // Leaves the item out of the next save that is not marked.
    void dont_save(const KS50::TString& name);
    void release() { dont_save_names.clear(); }
    // The text the next save would store.
    std::string saved_text();

    var_bind_callback_table binding;
    std::set<KS50::TString> dont_save_names;
    // Cleared by a scene change that enters a scene without unloading: the inventory stays.
    bool load_allowed = true;
    board* owner = nullptr;
};

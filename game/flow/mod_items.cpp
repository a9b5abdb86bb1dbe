/*
 * Saves the items held in the inventory bar and puts them back on load. Saving gathers the items'
 * saved nodes into one table and writes its text through the persistence manager under the key
 * prefix plus kName. Loading runs that text as a script chunk and then the items file, and matches
 * each saved entry by name with an entity and with its declaration. The entity reads its
 * properties from both and joins the bar in saved order.
 */
#include "game/flow/mod_items.h"

#include <lua.hpp>

#include <memory>

#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "game/flow/board.h"
#include "game/flow/inventory_manager.h"
#include "game/flow/mod_scenes.h"
#include "game/flow/pers_io.h"
#include "game/flow/pers_table_mod.h"
#include "game/flow/saved_chunk.h"
#include "game/flow/scene.h"
#include "game/model/datatype.h"
#include "game/model/game_log.h"
#include "game/objects/object.h"

using KS50::TString;

namespace {

constexpr const char* kChannel = "mod_items";
constexpr const char* kLevelTable = "level";
constexpr const char* kNameField = "name";

// Gives 0 for a value that is not a table. The one value pushed is popped again, so the Lua stack
// is left as it was.
int ArrayLength(const KS50::TLuaTable& table) {
    lua_State* state = table.GetState();
    table.Push();
    const int length = lua_istable(state, -1) ? static_cast<int>(lua_objlen(state, -1)) : 0;
    lua_pop(state, 1);
    return length;
}

}  // namespace

void mod_items::dont_save(const TString& name) {
    dont_save_names.insert(name);
}

std::string mod_items::saved_text() {
    dt_table saved;
    saved.name = kName;
    inventory_manager* inventory = owner != nullptr ? owner->inventory : nullptr;
    // Ends at the first index without an item, or at once without an inventory.
    for (int i = 0; inventory != nullptr && inventory->item_at(i) != nullptr; ++i) {
        auto* item = dynamic_cast<object*>(inventory->item_at(i));
        // While the manager's write_marker is on, the names given to dont_save are ignored and
        // those items are saved as well.
        const bool wanted = (manager != nullptr && manager->write_marker) ||
                            dont_save_names.count(item != nullptr ? item->name : TString()) == 0;
        if (item != nullptr && item->saved_node != nullptr && wanted) {
            saved.add_child_borrowed(item->saved_node);
        }
    }
    // The text has to be made before the children are cleared, as it is built from them.
    std::string text = mod_scenes::saved_text(saved);
    // The item tables stay their scenes' own.
    saved.clear_children();
    return text;
}

int mod_items::save_step() {
    if (manager != nullptr) {
        const std::string text = saved_text();
        manager->write_blob(manager->key_prefix + kName, text.data(),
                            static_cast<int>(text.size()));
    }
    release();
    return 0;
}

int mod_items::load() {
    // load_allowed blocks a single load: the skipped call switches it on again for the next one.
    if (manager == nullptr || manager->restart || !load_allowed || manager->script == nullptr ||
        owner == nullptr) {
        load_allowed = true;
        return 0;
    }
    KS50::TScript& script = *manager->script;
    const TString key = manager->key_prefix + kName;
    const TString text = manager->io ? manager->io->read(key) : TString();
    if (text.IsEmpty() || !load_saved_chunk(script, key, text, kName)) {
        // Missing text or a chunk that fails to load gives an empty table, so the loop below ends
        // at its first entry instead of reading whatever the global held before.
        set_empty_table(script, kName);
    }
    std::unique_ptr<KS50::TLuaTable> saved = script.GetGlobalTable(kName);
    // Cleared first, so that an items file that sets no level table cannot leave an earlier one to
    // be taken for the declarations.
    script.DoLuaString(TString(kLevelTable) + " = nil");
    script.DoFile(kItemsFile);
    std::unique_ptr<KS50::TLuaTable> declared = script.GetGlobalTable(kLevelTable);
    // Lua arrays count from 1; the first index without a table ends the list.
    for (int j = 1; saved != nullptr; ++j) {
        std::unique_ptr<KS50::TLuaTable> entry = saved->GetTableAt(j);
        if (!entry) {
            break;
        }
        const TString name = saved_string(*entry, kNameField);
        // An item of the items file first: a scene object of the same name is no item.
        entity* item = nullptr;
        if (name.IsNotEmpty()) {
            item = owner->scene_items ? owner->scene_items->find(name) : nullptr;
            if (item == nullptr) {
                item = object_map_find(&owner->registry, owner->current_scene_get(), name);
            }
        }
        if (item == nullptr) {
            game_log(kChannel, "Saved item %s is no item: left out", name.CStr());
            continue;
        }
        // The declaration of that name, the last entry of the list included.
        std::unique_ptr<KS50::TLuaTable> declaration;
        const int declared_count = declared ? ArrayLength(*declared) : 0;
        // The first declaration with the name wins. Without one the pointer stays null and the
        // saved entry is the only table bound.
        for (int i = 1; i <= declared_count && !declaration; ++i) {
            std::unique_ptr<KS50::TLuaTable> candidate = declared->GetTableAt(i);
            if (candidate && saved_string(*candidate, kNameField) == name) {
                declaration = std::move(candidate);
            }
        }
        binding.current = declaration.get();
        binding.override_table = entry.get();
        binding.node = nullptr;
        // The saved entry's sub-tables (the sprites) go with the declaration's: otherwise a
        // sprite would read its values from the item's own top level.
        binding.override_on = true;
        item->declare_properties(binding);
        binding.override_on = false;
        // Both tables belong to this pass of the loop and are freed at its end, so the binding
        // must not keep pointing at them.
        binding.current = binding.override_table = nullptr;
        if (owner->inventory != nullptr) {
            owner->inventory->add_item_once(item);
            // add_item_once leaves the count alone, so it is brought up to the held items here.
            owner->inventory->recount();
        }
    }
    load_allowed = true;
    return 0;
}

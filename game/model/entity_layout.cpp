/*
 * Builds entities from a script's table and owns them until cleared. Loading takes two passes: the
 * first walks the entries depth first, makes each entity, binds its properties, hands it to its
 * group and to the pointer container, and descends into groups; the second initialises what this
 * load added. Groups and the container are given plain pointers, while ownership stays in the
 * layout's vector.
 */
#include "game/model/entity_layout.h"

#include "core/script/lua_table.h"
#include "core/text/format.h"
#include "game/model/ent_container.h"
#include "game/model/entity.h"
#include "game/model/game_log.h"
#include "game/model/script_file_table.h"
#include "game/model/var_bind_callback_table.h"

using KS50::TLuaTable;
using KS50::TString;

namespace {

constexpr const char* kChannel = "layout";
constexpr const char* kLayoutGlobal = "layout";
constexpr const char* kKindKey = "kind";
constexpr const char* kChildrenKey = "entities";

}  // namespace

entity_layout::entity_layout() : binder_(std::make_unique<var_bind_callback_table>()) {
    register_entity_kinds(kinds, kEntityKinds);
}

entity_layout::~entity_layout() {
    clear();
}

bool entity_layout::load(KS50::TScript& script, const TString& file_name) {
    // Loads add up: entities from earlier loads stay and are not initialised again.
    const size_t first = entities_.size();
    {
        std::unique_ptr<TLuaTable> table =
            run_file_for_table(script, file_name, kLayoutGlobal, kChannel, "Layout");
        if (!table) {
            return false;
        }
        load_entities(*table, nullptr, file_name, TString(), 0);
    }
    // Only now: an entity's init may look for others of the same layout.
    for (size_t i = first; i < entities_.size(); ++i) {
        entities_[i]->init();
    }
    return true;
}

void entity_layout::load_entities(const TLuaTable& table, layout_group* parent,
                                  const TString& file_name, const TString& path, int depth) {
    // The top table has depth 0, so tables down to depth 32 are read and one at 33 is skipped.
    if (depth > kMaxDepth) {
        game_log(kChannel, "%s: entries below %s nested too deep, skipped", file_name.CStr(),
                 path.CStr());
        return;
    }
    for (int i = 1;; ++i) {
        // Lua lists count from 1, and the first index that yields no table ends the list.
        std::unique_ptr<TLuaTable> entry = table.GetTableAt(i);
        if (!entry) {
            break;
        }
        const TString kind = entry->GetString(kKindKey, TString());
        std::unique_ptr<ent_2d> made;
        if (kind == kKindDummy) {
            made = std::make_unique<ent_2d>();
        } else if (kinds.count(kind.CStr()) != 0) {
            // Reached only for a registered name, so an unknown one logs just the line below,
            // which tells its file and place.
            made = create_entity_by_kind(kinds, kind.CStr());
        }
        if (!made) {
            // Its children go with it: they could only be placed inside it.
            game_log(kChannel, "%s: entry %s%d of kind '%s' skipped", file_name.CStr(), path.CStr(),
                     i, kind.CStr());
            continue;
        }
        ent_2d* entity = made.get();
        // The binder borrows the entry, which dies at the end of this round of the loop, so the
        // pointer is reset once the properties are read.
        binder_->current = entry.get();
        entity->declare_layout_properties(*binder_);
        entity->declare_tooltip(*binder_);
        binder_->current = nullptr;
        if (parent != nullptr) {
            parent->add(entity);
        }
        entities_.push_back(std::move(made));
        // `clickable` holds the layout's value only after the binding above, so this test cannot
        // move before it.
        if (container != nullptr && entity->clickable) {
            container->entity_add(layer, entity);
        }
        if (kind == kKindGroup) {
            auto* group = dynamic_cast<layout_group*>(entity);
            std::unique_ptr<TLuaTable> children = entry->GetTable(kChildrenKey);
            if (group != nullptr && children) {
                // Inside the third top entry the path becomes "3.", so its second child is logged
                // as 3.2.
                load_entities(*children, group, file_name, path + KS50::Format("%d.", i),
                              depth + 1);
            }
        }
    }
}

ent_2d* entity_layout::find(const TString& name) const {
    for (const std::unique_ptr<ent_2d>& entity : entities_) {
        if (entity->name == name) {
            return entity.get();
        }
    }
    return nullptr;
}

void entity_layout::clear() {
    // The container keeps plain pointers; it must not pick an entity deleted below.
    if (container != nullptr && !entities_.empty()) {
        container->layer_clear(layer);
    }
    entities_.clear();
}

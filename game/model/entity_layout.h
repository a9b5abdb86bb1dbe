// Entities made from a Lua layout file: the file's global table `layout` holds one table per
// entity, with its "kind", its properties and, for a group, the nested entries under
// "entities". The layout owns every entity it made, in creation order (a group's children
// right after the group), and offers the clickable ones to its owner's entity container.
#pragma once

#include <memory>
#include <vector>

#include "core/text/string.h"
#include "game/model/entity_kinds.h"

class ent_2d;
class ent_container;
class var_bind_callback_table;

namespace KS50 {
class TLuaTable;
class TScript;
}  // namespace KS50

// The entity a layout's "group" kind makes: it takes the entries nested under it.
class layout_group {
public:
    virtual void add(ent_2d* child) = 0;

protected:
    ~layout_group() = default;
};

class entity_layout {
public:
    // The kind that makes a plain 2D entity and loads nothing: placeholders and hit areas.
    static constexpr const char* kKindDummy = "dummy";
    static constexpr const char* kKindGroup = "group";
    // Groups nest this deep at most: a table that holds itself must not recurse for ever.
    static constexpr int kMaxDepth = 32;

    entity_layout();
    ~entity_layout();
    entity_layout(const entity_layout&) = delete;
    entity_layout& operator=(const entity_layout&) = delete;

    // Runs the file in the script, makes and binds the entities of its table `layout`, then
    // initialises them all in creation order. False when the file does not run or defines no
    // `layout` table; entries that could be made are kept either way.
    bool load(KS50::TScript& script, const KS50::TString& file_name);
    // The first entity made with the name, else null.
    ent_2d* find(const KS50::TString& name) const;
    // Takes the entities out of the container's layer, then deletes them.
    void clear();

    const std::vector<std::unique_ptr<ent_2d>>& entities_get() const { return entities_; }

    entity_kind_map kinds;
    // Set by the owner before `load`; clickable entities join this layer of it.
    ent_container* container = nullptr;
    int layer = 0;

private:
    // `path` names the table's place in the file for log lines ("" at the top, "3." inside
    // the third entry).
    void load_entities(const KS50::TLuaTable& table, layout_group* parent,
                       const KS50::TString& file_name, const KS50::TString& path, int depth);

    std::vector<std::unique_ptr<ent_2d>> entities_;
    std::unique_ptr<var_bind_callback_table> binder_;
};

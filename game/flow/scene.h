// A scene record: a named set of scene objects described by a Lua table, with four script
// hooks. The board keeps every loaded scene; one of them is current. The scenes module decides
// when a scene is created, filled from its table (`create_objects`), given its properties and
// saved values (`load_objects_begin`, `load_objects_step`) and started (`start`).
//
// The scene item list holds the inventory's item definitions of "scenes/items/scene.lua":
// objects outside every scene, found by name from any of them.
#pragma once

#include <memory>
#include <vector>

#include "core/script/lua_function.h"
#include "core/text/string.h"
#include "game/model/dragging.h"

class board;
class dt_table;
namespace KS50 {
class TLuaTable;
}
class object;
class var_bind_callback;
class var_bind_callback_table;

class scene {
public:
    explicit scene(const KS50::TString& scene_name);
    // Forgets the scene's sounds, ends a drag into it, has the gaming area forget it (and the
    // object a drag began on there), lets go of the current object, then deletes its objects.
    ~scene();
    scene(const scene&) = delete;
    scene& operator=(const scene&) = delete;

    // One object per entry 1, 2, ... of the binder's table, by its "kind" and "name" (never
    // from the stored changes); an entry of an unknown kind is logged and skipped.
    void create_objects(var_bind_callback& binder);
    // A new object of the kind from the board's kind map, named, in this scene and registered;
    // null (logged) for an unknown kind or a name already taken (that object is deleted).
    object* create_object(const KS50::TString& kind, const KS50::TString& object_name);
    // Adds the object unless one of the same non-empty name is there (then it is deleted and
    // logged); registers it with this scene as context. Returns the object kept, or null.
    object* add_object(std::unique_ptr<object> added, int entry = 0);
    // Makes the scene current for the level and starts the new saved-values table "diff"; then
    // each step declares at most `count` objects' properties from their entries into it, so
    // that a large scene spreads over frames. The step that declares the last object also
    // declares the scene's hooks and answers true. Each object takes the stored block that
    // names it (unnamed objects the unnamed blocks in order): a block whose object is gone is
    // logged and ignored, an object without a block starts from its entry.
    void load_objects_begin(var_bind_callback_table& binder);
    bool load_objects_step(var_bind_callback_table& binder, size_t count);
    // Every object's init and on_init, the scene current with its level, on_load, then the
    // objects' effects bind their saved state.
    void start(var_bind_callback_table& binder);
    // Empties the board's scene layer and appends every object to it in order.
    void enter_layer();
    void run_on_enter();
    void run_on_exit();
    // The simple-drag gesture, object updates, simple drags (while clicks are allowed) and the
    // per-frame hook with message tracing off.
    void pointer_step();
    // Every object (with its outline in the debug view), the board's story curtain, then every
    // object's post-draw.
    void draw();
    void register_objects();
    void attach_saved_values();
    void finish_effects();

    // The scene's draggables: the objects that `add_drag_on` named, of whatever kind; drags
    // begin only on them. They belong to the scene and last as long as it does, across scene
    // changes, and their names go into its saved values, since a resumed game shows the scene
    // without running on_enter, where scripts name them. A save without the list (older ones)
    // restores none. Adding is idempotent; false for an object of another scene.
    bool draggable_add(object* draggable);
    bool is_draggable(const object* candidate) const;
    const std::vector<object*>& draggables() const { return draggables_; }

    std::unique_ptr<KS50::TLuaFunction> on_load;
    std::unique_ptr<KS50::TLuaFunction> on_enter;
    std::unique_ptr<KS50::TLuaFunction> on_exit;
    std::unique_ptr<KS50::TLuaFunction> on_print;
    KS50::TString name;
    // Its script did not run (its folder gone with an update, a script that fails): the scene
    // has nothing to play, so nobody is put in it, and its stored changes stay as they were.
    bool loaded_empty = false;
    board* owner = nullptr;
    std::unique_ptr<dt_table> diff;
    dragging gesture;
    object* simple_drag_target = nullptr;
    std::vector<std::unique_ptr<object>> objects;

private:
    void declare_hooks(var_bind_callback& binder);
    // Finds each object's block (from 1) in the stored changes, by the name it carries.
    void match_saved_blocks(const KS50::TLuaTable* saved);
    int saved_block(size_t index) const;
    // Names the draggable in the saved values (an unnamed object cannot be found again and is
    // left out).
    void store_draggable(const object& draggable);
    // The draggables a save named, by their names among the scene's objects.
    void restore_draggables(const KS50::TLuaTable* saved);

    // The table entry (from 1) each object was made from, in object order; 0 for an object a
    // script made.
    std::vector<int> entries_;
    // Each object's block (from 1) of the stored changes; 0 for none.
    std::vector<int> saved_blocks_;
    size_t next_loaded_ = 0;
    bool menu_added_ = false;
    // Objects are never taken out of a scene one by one, so these live as long as the scene.
    std::vector<object*> draggables_;
    // The list of their names in `diff`, made with the first named draggable.
    dt_table* drag_node_ = nullptr;
};

// The objects of "scenes/items/scene.lua": every item the inventory can hold, made at the
// board's set-up. Their saved values live in the table "items".
class scene_item_list {
public:
    static constexpr const char* kItemsFile = "scenes/items/scene.lua";

    scene_item_list();
    ~scene_item_list();
    scene_item_list(const scene_item_list&) = delete;
    scene_item_list& operator=(const scene_item_list&) = delete;

    // Runs the file and makes one item per entry of its table "level", registered without a
    // context; a duplicate name is logged and left out.
    void load(board& owner);
    object* find(const KS50::TString& item_name) const;

    std::unique_ptr<dt_table> items;
    std::vector<std::unique_ptr<object>> objects;
};

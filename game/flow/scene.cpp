/*
 * Builds scenes from Lua tables, pairs their objects with saved values and runs them frame by
 * frame. After create_objects, load_objects_begin opens a new diff table and matches stored blocks
 * to objects, load_objects_step is repeated until it answers true, and start then runs the init
 * calls and hooks. Object i is tied by position alone to entries_[i] and saved_blocks_[i], so the
 * code here only appends to the list until the scene dies. One binder serves all objects:
 * object_scope points it at a single object's tables and puts it back afterwards. The item list
 * loads in one go, outside any scene.
 */
#include "game/flow/scene.h"

#include <algorithm>
#include <map>

#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "game/flow/board.h"
#include "game/flow/scene_menu_cb.h"
#include "game/model/datatype.h"
#include "game/model/debug_mode.h"
#include "game/model/debug_switches.h"
#include "game/model/game_log.h"
#include "game/model/var_bind.h"
#include "game/model/var_bind_callback_table.h"
#include "game/objects/object.h"

using KS50::TString;

namespace {

constexpr const char* kChannel = "board";
constexpr const char* kDiffName = "diff";
constexpr const char* kItemsName = "items";
constexpr const char* kLevelTable = "level";
constexpr const char* kNameField = "name";
// The list of the draggables' names in a scene's saved values, beside its objects' blocks
// (which are numbered, so older programs reading a newer save pass it by). The key keeps the
// name saves were first written with, so every save made so far still has its list.
constexpr const char* kDraggablesKey = "drag_receivers";

// Drops the object left out for its name, saying so: the first one of the name stays.
void DropDuplicate(std::unique_ptr<object> left_out, const TString& where) {
    // The message reads the object's name, so it has to come before the reset that deletes the
    // object.
    game_log(kChannel, "%s: a second object named %s is left out", where.CStr(),
             left_out->name.CStr());
    left_out.reset();
}

// Puts the binder on one object for the life of the scope: the object's entry of the scene's
// table, its own block of the stored changes and its node of the saved-values table. The
// binder's own tables come back at the end.
class object_scope {
public:
    object_scope(var_bind_callback_table& binder, int entry, int saved, dt_table* node)
        : binder_(binder),
          current_(binder.current),
          override_(binder.override_table),
          node_(binder.node) {
        // Entry 0 marks an object without a table entry. The binder's current table then becomes
        // null for the scope, so the object cannot read the whole scene's table as if it were its
        // own.
        if (entry > 0 && current_ != nullptr) {
            entry_table_ = current_->GetTableAt(entry);
        }
        // Stored changes count only while the binder has them switched on; otherwise the object
        // sees its entry alone.
        if (saved > 0 && override_ != nullptr && binder.override_on) {
            saved_table_ = override_->GetTableAt(saved);
        }
        // The binder borrows these tables and the scope owns them. The destructor's body puts the
        // former pointers back before the members are destroyed, so the binder is not left
        // pointing at a deleted table.
        binder.current = entry_table_.get();
        binder.override_table = saved_table_.get();
        binder.node = node;
    }
    ~object_scope() {
        binder_.current = current_;
        binder_.override_table = override_;
        binder_.node = node_;
    }
    // A copy would restore the binder a second time, possibly after another scope had taken it
    // over.
    object_scope(const object_scope&) = delete;
    object_scope& operator=(const object_scope&) = delete;

    // Whether the object has its entry in the scene's table.
    bool found() const { return entry_table_ != nullptr; }

private:
    var_bind_callback_table& binder_;
    KS50::TLuaTable* current_;
    KS50::TLuaTable* override_;
    dt_table* node_;
    std::unique_ptr<KS50::TLuaTable> entry_table_;
    std::unique_ptr<KS50::TLuaTable> saved_table_;
};

}  // namespace

scene::scene(const TString& scene_name) : name(scene_name) {}

scene::~scene() {
    // The board holds plain pointers to this scene and its objects, so it must let go of them
    // while they still exist. A scene without an owner has nothing to undo there.
    if (owner != nullptr) {
        owner->forget_scene_sounds(this);
        owner->scene_entity.forget(this);
        owner->forget_scene_objects(this);
        // The current object may belong to another scene or to the item list; it is reset only
        // when it is found among this scene's objects.
        if (entity* current = owner->commands.current_object()) {
            for (const std::unique_ptr<object>& item : objects) {
                if (item.get() == current) {
                    owner->set_current_object(nullptr);
                    break;
                }
            }
        }
        for (const std::unique_ptr<object>& item : objects) {
            owner->registry.remove_object(item.get());
            item->registry = nullptr;
        }
        if (menu_added_) {
            board_window_links::get().menu_remove(name);
        }
    }
    simple_drag_target = nullptr;
    // The objects go here, while diff, whose nodes their saved_node may point at, is still alive.
    objects.clear();
}

// Reads only kind and name; the other properties wait for load_objects_step. The stored changes
// are taken off the binder meanwhile and put back at the end. Skipped entries keep their number:
// if entry 2 of 3 has an unknown kind, entries_ becomes 1, 3, so the second object still reads its
// properties from entry 3.
void scene::create_objects(var_bind_callback& binder) {
    // Kinds and names come from the scene's table alone: a stored block at the same position
    // belongs to whichever object it names, and must not rename this one.
    auto* table_binder = dynamic_cast<var_bind_callback_table*>(&binder);
    KS50::TLuaTable* const saved = table_binder != nullptr ? table_binder->override_table : nullptr;
    if (table_binder != nullptr) {
        table_binder->override_table = nullptr;
    }
    for (int entry = 1; binder.enter_index(entry); ++entry) {
        TString kind;
        TString object_name;
        declare_property(binder, "kind", &kind, kVarString, "", "", false);
        declare_property(binder, "name", &object_name, kVarString, "", "", false);
        // Leaving before the checks keeps enter and leave paired on the paths that skip the entry.
        binder.leave();
        if (owner == nullptr || owner->object_kinds.count(kind.CStr()) == 0) {
            game_log(kChannel, "Scene %s, entry %d: unknown kind \"%s\", skipped", name.CStr(),
                     entry, kind.CStr());
            continue;
        }
        std::unique_ptr<ent_2d> made = create_entity_by_kind(owner->object_kinds, kind.CStr());
        std::unique_ptr<object> made_object(dynamic_cast<object*>(made.get()));
        if (!made_object) {
            game_log(kChannel, "Scene %s, entry %d: kind \"%s\" makes no scene object, skipped",
                     name.CStr(), entry, kind.CStr());
            continue;
        }
        // Since the cast, both pointers hold the same object; the release leaves made_object as
        // its only owner. When the cast fails, made_object is null and made still deletes what was
        // created.
        made.release();
        made_object->name = object_name;
        made_object->object_kind = kind;
        add_object(std::move(made_object), entry);
    }
    if (table_binder != nullptr) {
        table_binder->override_table = saved;
    }
}

// The entry 0 passed on means that load_objects_step and start find no table for this object, so
// they call neither declare_properties nor effects_bind on it.
object* scene::create_object(const TString& kind, const TString& object_name) {
    if (owner == nullptr || owner->object_kinds.count(kind.CStr()) == 0) {
        game_log(kChannel, "Scene %s: unknown kind \"%s\"", name.CStr(), kind.CStr());
        return nullptr;
    }
    std::unique_ptr<ent_2d> made = create_entity_by_kind(owner->object_kinds, kind.CStr());
    std::unique_ptr<object> made_object(dynamic_cast<object*>(made.get()));
    if (!made_object) {
        return nullptr;
    }
    made.release();
    made_object->name = object_name;
    made_object->object_kind = kind;
    // Made by a script, not from an entry of the scene's table.
    return add_object(std::move(made_object), 0);
}

object* scene::add_object(std::unique_ptr<object> added, int entry) {
    if (!added) {
        return nullptr;
    }
    // Unnamed objects may be many, so only a non-empty name is checked for a duplicate.
    if (added->name.IsNotEmpty()) {
        for (const std::unique_ptr<object>& item : objects) {
            if (item->name == added->name) {
                DropDuplicate(std::move(added), TString("Scene ") + name);
                return nullptr;
            }
        }
    }
    object* kept = added.get();
    kept->scene_record = this;
    objects.push_back(std::move(added));
    // Pushed together with the object, so that both lists keep the same length and order.
    entries_.push_back(std::max(entry, 0));
    if (owner != nullptr) {
        kept->owner_board = owner;
        kept->registry = &owner->registry;
        owner->registry.add(this, kept);
    }
    return kept;
}

void scene::declare_hooks(var_bind_callback& binder) {
    declare_property(binder, "on_load", &on_load, kVarFunction,
                     "Function executed when the scene is loaded after all the sublevels and "
                     "their objects have been loaded.",
                     "");
    declare_property(binder, "on_enter", &on_enter, kVarFunction,
                     "Function executed each time you enter this scene.", "");
    declare_property(binder, "on_exit", &on_exit, kVarFunction,
                     "Function executed each time you exit this scene.", "");
    declare_property(binder, "on_print", &on_print, kVarFunction,
                     "Function executed on every frame.", "");
}

void scene::load_objects_begin(var_bind_callback_table& binder) {
    if (owner != nullptr) {
        owner->set_current_scene(this, true);
    }
    // The former table dies here, and with it the node that drag_node_ pointed at, which is why
    // that pointer is cleared before any draggable is stored.
    diff = std::make_unique<dt_table>();
    diff->name = kDiffName;
    binder.node = diff.get();
    if (owner != nullptr) {
        owner->loading_scene = this;
    }
    next_loaded_ = 0;
    const KS50::TLuaTable* saved = binder.override_on ? binder.override_table : nullptr;
    match_saved_blocks(saved);
    // The new saved values name the draggables the scene has, and then those the save named.
    drag_node_ = nullptr;
    // Draggables known before the load are written first. Restoring then goes through
    // draggable_add, which passes over those already listed, so no name is written twice.
    for (const object* draggable : draggables_) {
        store_draggable(*draggable);
    }
    restore_draggables(saved);
}

// The list keeps plain pointers, so it accepts only objects this scene owns. An object already
// listed also answers true, without a second row in the saved values.
bool scene::draggable_add(object* draggable) {
    if (draggable == nullptr || draggable->scene_record != this) {
        return false;
    }
    if (!is_draggable(draggable)) {
        draggables_.push_back(draggable);
        store_draggable(*draggable);
    }
    return true;
}

bool scene::is_draggable(const object* candidate) const {
    return candidate != nullptr &&
           std::find(draggables_.begin(), draggables_.end(), candidate) != draggables_.end();
}

void scene::store_draggable(const object& draggable) {
    // Before load_objects_begin there is no diff yet. The draggable still stands in draggables_,
    // and its name is written once the table is made.
    if (!diff || draggable.name.IsEmpty()) {
        return;
    }
    if (drag_node_ == nullptr) {
        auto node = std::make_unique<dt_table>();
        node->name = kDraggablesKey;
        // The pointer is taken before the node moves into diff, which owns it from then on.
        drag_node_ = node.get();
        diff->add_child(std::move(node));
    }
    auto entry = std::make_unique<dt_string>();
    entry->value = draggable.name;
    drag_node_->add_child(std::move(entry));
}

void scene::restore_draggables(const KS50::TLuaTable* saved) {
    const std::unique_ptr<KS50::TLuaTable> names =
        saved != nullptr ? saved->GetTable(kDraggablesKey) : nullptr;
    if (!names) {
        return;
    }
    // The list ends at its first entry that is no name; a name no object of the scene carries
    // any more is passed by.
    int ignored = 0;
    for (int entry = 1;; ++entry) {
        const TString draggable_name = names->GetStringAt(entry, TString());
        if (draggable_name.IsEmpty()) {
            break;
        }
        const auto found = std::find_if(objects.begin(), objects.end(),
                                        [&draggable_name](const std::unique_ptr<object>& item) {
                                            return item->name == draggable_name;
                                        });
        if (found == objects.end()) {
            ++ignored;
            continue;
        }
        // Adding also writes the name into the new diff, so the list is carried into the next
        // save; ignored names are not.
        draggable_add(found->get());
    }
    if (ignored > 0) {
        game_log(kChannel, "Scene %s: %d saved draggables ignored: no such object any more",
                 name.CStr(), ignored);
    }
}

// Pairs by name, so reordered entries keep their values. With blocks 1 "a", 2 unnamed, 3 "b", 4
// "a", the second "a" is logged and dropped; objects "b", unnamed, "a" then get blocks 3, 2, 1. It
// must run after the objects are made, as the result has one row for each of them.
void scene::match_saved_blocks(const KS50::TLuaTable* saved) {
    saved_blocks_.assign(objects.size(), 0);
    if (saved == nullptr) {
        return;
    }
    // Every block carries the name of the object it was written for; a block without one
    // belongs to the unnamed objects, in their order.
    std::map<TString, int> named;
    std::vector<int> unnamed;
    for (int block = 1;; ++block) {
        // Blocks are read from 1 up to the first gap; nothing after a missing number is seen.
        std::unique_ptr<KS50::TLuaTable> values = saved->GetTableAt(block);
        if (!values) {
            break;
        }
        const TString block_name = values->GetString(kNameField, TString());
        if (block_name.IsEmpty()) {
            unnamed.push_back(block);
        } else if (!named.emplace(block_name, block).second) {
            game_log(kChannel, "Scene %s: a second saved block for %s is ignored", name.CStr(),
                     block_name.CStr());
        }
    }
    size_t next_unnamed = 0;
    for (size_t i = 0; i < objects.size(); ++i) {
        if (objects[i]->name.IsEmpty()) {
            if (next_unnamed < unnamed.size()) {
                saved_blocks_[i] = unnamed[next_unnamed++];
            }
            continue;
        }
        auto found = named.find(objects[i]->name);
        if (found != named.end()) {
            saved_blocks_[i] = found->second;
            // A used block leaves the map, so what remains after the loop is exactly what no
            // object claimed.
            named.erase(found);
        }
    }
    for (const auto& left : named) {
        game_log(kChannel, "Scene %s: saved values of %s ignored: no such object any more",
                 name.CStr(), left.first.CStr());
    }
    if (next_unnamed < unnamed.size()) {
        game_log(kChannel, "Scene %s: %d saved blocks of unnamed objects ignored", name.CStr(),
                 static_cast<int>(unnamed.size() - next_unnamed));
    }
}

// A script may add objects after the match; they have no row and get 0, no stored block.
int scene::saved_block(size_t index) const {
    return index < saved_blocks_.size() ? saved_blocks_[index] : 0;
}

bool scene::load_objects_step(var_bind_callback_table& binder, size_t count) {
    // Comparing what is left with count avoids adding to a huge count, which could overflow. With
    // 10 objects and a count of 4 the steps end at 4, 8 and 10, and the third answers true. An
    // empty scene is done at once; a count of 0 makes no progress while objects remain.
    const size_t end =
        objects.size() - next_loaded_ > count ? next_loaded_ + count : objects.size();
    for (; next_loaded_ < end; ++next_loaded_) {
        // One node per object, in object order, even for an object without an entry.
        auto node = std::make_unique<dt_table>();
        dt_table* own = node.get();
        diff->add_child(std::move(node));
        object_scope scope(binder, entries_[next_loaded_], saved_block(next_loaded_), own);
        if (scope.found()) {
            objects[next_loaded_]->declare_properties(binder);
        }
    }
    if (next_loaded_ < objects.size()) {
        return false;
    }
    // The object scopes have closed, so the binder is back on the scene's own table, where the
    // hooks stand.
    declare_hooks(binder);
    attach_saved_values();
    // The scene's ambient sounds join with the ambient sound map.
    if (debug_mode() && owner != nullptr && !menu_added_) {
        board_window_links::get().menu_add(name, std::make_unique<scene_menu_cb>(this));
        menu_added_ = true;
    }
    return true;
}

void scene::start(var_bind_callback_table& binder) {
    for (const std::unique_ptr<object>& item : objects) {
        item->init();
        item->on_init_call();
    }
    if (owner != nullptr) {
        owner->set_current_scene(this, false);
        owner->run_object_callback(nullptr, on_load.get());
    }
    // Effects bind after on_load. Objects that on_load made have entry 0 and are passed over.
    for (size_t i = 0; i < objects.size(); ++i) {
        dt_table* own =
            diff ? dynamic_cast<dt_table*>(diff->child_at(static_cast<int>(i) + 1)) : nullptr;
        object_scope scope(binder, entries_[i], saved_block(i), own);
        if (scope.found()) {
            objects[i]->effects_bind(binder);
        }
    }
}

// Does the registry part of add_object for the whole list, since add_object leaves it out while
// the scene has no owner.
void scene::register_objects() {
    if (owner == nullptr) {
        return;
    }
    for (const std::unique_ptr<object>& item : objects) {
        item->registry = &owner->registry;
        owner->registry.add(this, item.get());
    }
}

void scene::attach_saved_values() {
    for (size_t i = 0; i < objects.size(); ++i) {
        objects[i]->saved_node =
            diff ? dynamic_cast<dt_table*>(diff->child_at(static_cast<int>(i) + 1)) : nullptr;
    }
}

void scene::finish_effects() {
    for (const std::unique_ptr<object>& item : objects) {
        for (const std::unique_ptr<fx>& effect : item->effects) {
            effect->jump_to_end();
        }
        item->finish_own_effects();
    }
}

void scene::enter_layer() {
    // A negative scene_layer counts as no layer. The layer is handed plain pointers; the scene
    // goes on owning the objects.
    if (owner == nullptr || owner->ui_layer == nullptr || owner->scene_layer < 0) {
        return;
    }
    owner->ui_layer->layer_clear(owner->scene_layer);
    for (const std::unique_ptr<object>& item : objects) {
        owner->ui_layer->entity_add(owner->scene_layer, item.get());
    }
}

void scene::run_on_enter() {
    if (owner != nullptr) {
        owner->run_object_callback(nullptr, on_enter.get());
    }
}

void scene::run_on_exit() {
    if (owner != nullptr) {
        owner->run_object_callback(nullptr, on_exit.get());
    }
}

void scene::pointer_step() {
    gesture.detect();
    // An object's update may run scripts that change the list: walk it by index.
    for (size_t i = 0; i < objects.size(); ++i) {
        object* item = objects[i].get();
        item->update();
        // The update may have changed the list, so the item is used again only if it still stands
        // at this index. The first active object in list order under the point where the drag
        // began takes the drag, and keeps it until the gesture ends.
        if (i < objects.size() && objects[i].get() == item && item->active &&
            simple_drag_target == nullptr && gesture.in_drag &&
            item->pointer_reaches(gesture.start_x, gesture.start_y) &&
            item->hit_test(gesture.start_x, gesture.start_y)) {
            simple_drag_target = item;
        }
    }
    if (simple_drag_target != nullptr) {
        const bool allowed = owner == nullptr || owner->click_gate().clicks_allowed();
        const bool ended = gesture.ended;
        if (allowed) {
            simple_drag_target->on_simple_drag(gesture.dx, gesture.dy, ended);
        }
        // Let go even while clicks are barred; otherwise the next drag would go to the old target
        // wherever it began.
        if (ended) {
            simple_drag_target = nullptr;
        }
    }
    if (owner == nullptr) {
        return;
    }
    message_mngr* manager = owner->messages();
    if (manager != nullptr) {
        manager->trace = false;
    }
    owner->run_object_callback(nullptr, on_print.get());
    if (manager != nullptr) {
        // Tracing comes back on whatever it was before the hook.
        manager->trace = true;
    }
}

void scene::draw() {
    const bool outlines = debug_switches::get().bbox;
    for (const std::unique_ptr<object>& item : objects) {
        item->draw();
        if (outlines && item->active) {
            item->debug_draw(true, true, false);
        }
    }
    if (owner != nullptr) {
        owner->story_curtain.update();
    }
    // Pages and conversations draw over the curtain.
    for (const std::unique_ptr<object>& item : objects) {
        item->post_draw();
    }
}

// --- The scene item list ------------------------------------------------------------------------

scene_item_list::scene_item_list() = default;

scene_item_list::~scene_item_list() {
    objects.clear();
}

// An empty name would match the first unnamed item, so load asks only for non-empty ones.
object* scene_item_list::find(const TString& item_name) const {
    for (const std::unique_ptr<object>& item : objects) {
        if (item->name == item_name) {
            return item.get();
        }
    }
    return nullptr;
}

void scene_item_list::load(board& owner) {
    KS50::TScript* script = owner.script_get();
    if (script == nullptr) {
        return;
    }
    script->DoFile(kItemsFile);
    std::unique_ptr<KS50::TLuaTable> level = script->GetGlobalTable(kLevelTable);
    items = std::make_unique<dt_table>();
    items->name = kItemsName;
    var_bind_callback_table binder;
    binder.current = level.get();
    binder.node = items.get();
    // The saved-values table has one child per entry, a left-out duplicate's among them.
    std::vector<int> kept_entries;
    // Without a level table the loop does not run, and items stays an empty table.
    for (int entry = 1; level && binder.enter_index(entry); ++entry) {
        auto item = std::make_unique<obj_item>();
        item->owner_board = &owner;
        item->scene_record = owner.current_scene;
        item->registry = &owner.registry;
        item->declare_properties(binder);
        item->init();
        item->on_init_call();
        binder.leave();
        // The name arrives with the properties, so a duplicate shows only now, after its init
        // calls have run. It was not yet registered, so there is nothing to remove.
        if (item->name.IsNotEmpty() && find(item->name) != nullptr) {
            item->registry = nullptr;
            DropDuplicate(std::move(item), TString(kItemsFile));
            continue;
        }
        owner.registry.add(nullptr, item.get());
        objects.push_back(std::move(item));
        kept_entries.push_back(entry);
    }
    for (size_t i = 0; i < objects.size(); ++i) {
        // With entries "a", "a", "b" the kept entries are 1 and 3, so "b", the second object,
        // takes child 3 and not child 2.
        objects[i]->saved_node = dynamic_cast<dt_table*>(items->child_at(kept_entries[i]));
    }
}

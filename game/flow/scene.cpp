#include "game/flow/scene.h"

#include <algorithm>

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

// Drops the object left out for its name, saying so: the first one of the name stays.
void DropDuplicate(std::unique_ptr<object> left_out, const TString& where) {
    game_log(kChannel, "%s: a second object named %s is left out", where.CStr(),
             left_out->name.CStr());
    left_out.reset();
}

}  // namespace

scene::scene(const TString& scene_name) : name(scene_name) {}

scene::~scene() {
    if (owner != nullptr) {
        owner->forget_scene_sounds(this);
        owner->scene_entity.forget(this);
        owner->forget_scene_objects(this);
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
    objects.clear();
}

void scene::create_objects(var_bind_callback& binder) {
    for (int entry = 1; binder.enter_index(entry); ++entry) {
        TString kind;
        TString object_name;
        declare_property(binder, "kind", &kind, kVarString, "", "", false);
        declare_property(binder, "name", &object_name, kVarString, "", "", false);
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
        made.release();
        made_object->name = object_name;
        made_object->object_kind = kind;
        add_object(std::move(made_object), entry);
    }
}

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
    return add_object(std::move(made_object), static_cast<int>(objects.size()) + 1);
}

object* scene::add_object(std::unique_ptr<object> added, int entry) {
    if (!added) {
        return nullptr;
    }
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
    entries_.push_back(entry > 0 ? entry : static_cast<int>(objects.size()));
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
    diff = std::make_unique<dt_table>();
    diff->name = kDiffName;
    binder.node = diff.get();
    if (owner != nullptr) {
        owner->loading_scene = this;
    }
    next_loaded_ = 0;
}

bool scene::load_objects_step(var_bind_callback_table& binder, size_t count) {
    const size_t end =
        objects.size() - next_loaded_ > count ? next_loaded_ + count : objects.size();
    for (; next_loaded_ < end; ++next_loaded_) {
        if (binder.enter_index(entries_[next_loaded_])) {
            objects[next_loaded_]->declare_properties(binder);
            binder.leave();
        } else {
            // Keeps the saved values' positions in step with the objects.
            diff->add_child(std::make_unique<dt_table>());
        }
    }
    if (next_loaded_ < objects.size()) {
        return false;
    }
    declare_hooks(binder);
    attach_saved_values();
    // The scene's ambient sounds join with the ambient sound map.
    if (debug_mode() && owner != nullptr && !menu_added_) {
        board_window_links::get().menu_add(name, std::make_unique<scene_menu_cb>(this));
        menu_added_ = true;
    }
    return true;
}

void scene::start(var_bind_callback& binder) {
    for (const std::unique_ptr<object>& item : objects) {
        item->init();
        item->on_init_call();
    }
    if (owner != nullptr) {
        owner->set_current_scene(this, false);
        owner->run_object_callback(nullptr, on_load.get());
    }
    for (size_t i = 0; i < objects.size(); ++i) {
        if (binder.enter_index(entries_[i])) {
            objects[i]->effects_bind(binder);
            binder.leave();
        }
    }
}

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
    }
}

void scene::enter_layer() {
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
        if (i < objects.size() && objects[i].get() == item && item->active &&
            simple_drag_target == nullptr && gesture.in_drag &&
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
    for (int entry = 1; level && binder.enter_index(entry); ++entry) {
        auto item = std::make_unique<obj_item>();
        item->owner_board = &owner;
        item->scene_record = owner.current_scene;
        item->registry = &owner.registry;
        item->declare_properties(binder);
        item->init();
        item->on_init_call();
        binder.leave();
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
        objects[i]->saved_node = dynamic_cast<dt_table*>(items->child_at(kept_entries[i]));
    }
}

// Binds an object's properties from a scene entry written as Lua, as a scene file declares
// the object, and from a saved game's values over the entry.
#pragma once

#include <memory>
#include <string>

#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "game/model/entity.h"
#include "game/model/var_bind_callback_table.h"

namespace game_test {

inline void bind_scene_entry(KS50::TScript& script, entity& bound, const std::string& entry) {
    script.DoLuaString(("scene_entry = " + entry).c_str());
    std::unique_ptr<KS50::TLuaTable> table = script.GetGlobalTable("scene_entry");
    var_bind_callback_table binder;
    binder.current = table.get();
    bound.declare_properties(binder);
}

// The same entry with a saved game's values over it, as a resumed game binds the object.
inline void bind_saved_entry(KS50::TScript& script, entity& bound, const std::string& entry,
                             const std::string& saved) {
    script.DoLuaString(("scene_entry = " + entry + " saved_entry = " + saved).c_str());
    std::unique_ptr<KS50::TLuaTable> table = script.GetGlobalTable("scene_entry");
    std::unique_ptr<KS50::TLuaTable> over = script.GetGlobalTable("saved_entry");
    var_bind_callback_table binder;
    binder.current = table.get();
    binder.override_table = over.get();
    bound.declare_properties(binder);
}

}  // namespace game_test

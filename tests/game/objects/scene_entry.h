// Binds an object's properties from a scene entry written as Lua, as a scene file declares
// the object.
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

}  // namespace game_test

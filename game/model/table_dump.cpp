/*
 * Walks a table depth first and logs a line for each entry, calling itself for nested tables. The
 * walk carries a list of the tables open between the root and the present one, which together with
 * the depth limit keeps it finite on tables that contain themselves.
 */
#include "game/model/table_dump.h"

#include <lua.hpp>

#include <memory>
#include <string>
#include <vector>

#include "core/script/lua_table.h"
#include "core/text/string.h"
#include "game/model/game_log.h"

using KS50::TString;

namespace {

constexpr const char* kChannel = "table_dump";

// The address Lua keeps the table at: two wrappers of the same table give the same one, so they
// can be compared. The push and the pop leave the stack level.
const void* Identity(const KS50::TLuaObjectWrapper& value) {
    lua_State* state = value.GetState();
    value.Push();
    const void* address = lua_topointer(state, -1);
    lua_pop(state, 1);
    return address;
}

void Walk(const KS50::TLuaTable& table, int depth, std::vector<const void*>& open) {
    // The depth is used as the number of tabs, so it must not be negative.
    const TString indent = TString(std::string(depth, '\t').c_str());
    open.push_back(Identity(table));
    std::unique_ptr<KS50::TLuaObjectWrapper> key;
    // The key's text is taken from a copy of the key (ToString pushes its own), so a number
    // key is never turned into a string under the walk.
    while (std::unique_ptr<KS50::TLuaObjectWrapper> value = table.Next(&key)) {
        const TString key_text = key->ToString();
        if (value->IsTable()) {
            const KS50::TLuaTable nested(*value);
            const void* id = Identity(nested);
            bool on_path = false;
            for (const void* seen : open) {
                on_path = on_path || seen == id;
            }
            if (on_path) {
                game_log(kChannel, "%s%s = <cycle>", indent.CStr(), key_text.CStr());
            } else if (depth + 1 >= kTableDumpMaxDepth) {
                game_log(kChannel, "%s%s = <too deep>", indent.CStr(), key_text.CStr());
            } else {
                game_log(kChannel, "%s%s = {", indent.CStr(), key_text.CStr());
                Walk(nested, depth + 1, open);
                game_log(kChannel, "%s}", indent.CStr());
            }
        } else if (value->IsString()) {
            game_log(kChannel, "%s%s = \"%s\"", indent.CStr(), key_text.CStr(),
                     value->ToString().CStr());
        } else {
            game_log(kChannel, "%s%s = %s", indent.CStr(), key_text.CStr(),
                     value->ToString().CStr());
        }
    }
    // Closing the table takes it off the path, so one reached again through another branch is
    // logged in full and not as a cycle.
    open.pop_back();
}

}  // namespace

void table_dump(const KS50::TLuaTable& table, int depth) {
    std::vector<const void*> open;
    Walk(table, depth, open);
}

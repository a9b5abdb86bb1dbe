/*
 * Turns a group or scene name into a list of scenes, and a scene back into its group.
 * `load_levels` runs the groups file, keeps its table and builds the reverse map from it; `select`
 * reads the kept table. After `release`, `select` can only split names, while `string_map_lookup`
 * still answers from the map.
 */
#include "game/model/scene_groups.h"

#include <string>

#include "core/script/lua_table.h"
#include "game/model/script_file_table.h"

using KS50::TLuaTable;
using KS50::TString;

namespace {

constexpr const char* kChannel = "board";
constexpr const char* kLevelsGlobal = "levels";
constexpr const char* kBlanks = " \t";

// The texts at indexes 1, 2, ... up to the first empty one.
template <typename Visit>
void ForEachName(const TLuaTable& list, Visit visit) {
    // Lua lists count from 1. A gap ends the list: with 1, 2 and 4 set, the fourth is not visited.
    for (int j = 1;; ++j) {
        const TString name = list.GetStringAt(j, TString());
        if (name.IsEmpty()) {
            return;
        }
        visit(name);
    }
}

}  // namespace

scene_groups::scene_groups() = default;

scene_groups::~scene_groups() = default;

void scene_groups::select(const TString& name) {
    scene_list.clear();
    if (groups_table) {
        // A group that exists but lists nothing selects no scenes; its name is not then tried as a
        // scene.
        if (std::unique_ptr<TLuaTable> group = groups_table->GetTable(name)) {
            ForEachName(*group, [&](const TString& scene) { scene_list.push_back(scene); });
            return;
        }
    }
    const std::string text(name.CStr(), name.ByteLength());
    for (size_t at = text.find_first_not_of(kBlanks); at != std::string::npos;) {
        // For the last piece `end` is npos: `substr` takes the rest of the text and the next
        // search finds nothing, which ends the loop. " hall  attic " gives "hall" and "attic".
        const size_t end = text.find_first_of(kBlanks, at);
        scene_list.emplace_back(text.substr(at, end - at).c_str());
        at = text.find_first_not_of(kBlanks, end);
    }
}

void scene_groups::release() {
    groups_table.reset();
}

bool load_levels(scene_groups& groups, KS50::TScript& script, const TString& file_name) {
    // Dropped before the file runs, so a failed load leaves no groups instead of the old ones.
    groups.groups_table.reset();
    groups.group_of_scene.clear();
    groups.groups_table =
        run_file_for_table(script, file_name, kLevelsGlobal, kChannel, "Scene groups");
    if (!groups.groups_table) {
        return false;
    }
    // `Next` gets the previous key back to find its place; a null key starts the walk.
    std::unique_ptr<KS50::TLuaObjectWrapper> key;
    while (std::unique_ptr<KS50::TLuaObjectWrapper> value = groups.groups_table->Next(&key)) {
        if (!value->IsTable()) {
            continue;
        }
        const TString group = key->ToString();
        ForEachName(TLuaTable(*value),
                    [&](const TString& scene) { groups.group_of_scene[scene] = group; });
    }
    return true;
}

TString string_map_lookup(const scene_groups& groups, const TString& scene) {
    auto found = groups.group_of_scene.find(scene);
    return found != groups.group_of_scene.end() ? found->second : scene;
}

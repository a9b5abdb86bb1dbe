// Entity layouts and the board's scene groups.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "core/text/string.h"

namespace KS50 {
class TLuaTable;
class TScript;
}  // namespace KS50

// ---- Least scene groups, written for the board until the layouts land (to be replaced) ----
// The levels of "groups.lua": the global table `levels` names groups of scenes; any scene name
// maps to the group that lists it.
class scene_groups {
public:
    scene_groups() = default;
    ~scene_groups();
    scene_groups(const scene_groups&) = delete;
    scene_groups& operator=(const scene_groups&) = delete;

    // The group's scenes in order; a name that is no group is read as blank-separated scene
    // names.
    void select(const KS50::TString& name);

    std::vector<KS50::TString> scene_list;
    std::map<KS50::TString, KS50::TString> group_of_scene;
    std::unique_ptr<KS50::TLuaTable> groups_table;
};

// Runs the file in the script and keeps its `levels`.
void load_levels(scene_groups& groups, KS50::TScript& script, const KS50::TString& file_name);
// The group that lists the scene, or the scene's own name.
KS50::TString string_map_lookup(const scene_groups& groups, const KS50::TString& scene_name);
// ---- end of the least scene groups ----

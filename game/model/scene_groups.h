// The board's scene groups: "groups.lua" names groups of scenes (the levels) in its global
// table `levels`, each a list of scene names. Selecting a group's name lists its scenes;
// selecting anything else lists the blank-separated scene names it is made of, so a plain
// scene name selects itself.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "core/text/string.h"

namespace KS50 {
class TLuaTable;
class TScript;
}  // namespace KS50

class scene_groups {
public:
    scene_groups();
    ~scene_groups();
    scene_groups(const scene_groups&) = delete;
    scene_groups& operator=(const scene_groups&) = delete;

    // Fills the scene list from the group of that name, else from the name's pieces.
    void select(const KS50::TString& name);
    // Lets go of the groups table; its owner calls this before the script closes.
    void release();

    // The scenes of the name selected last, in order.
    std::vector<KS50::TString> scene_list;
    // Scene name -> the name of the group that lists it.
    std::map<KS50::TString, KS50::TString> group_of_scene;
    // The global table `levels` of the groups file, kept as the file left it.
    std::unique_ptr<KS50::TLuaTable> groups_table;
};

// Runs the file in the script and reads its `levels` table into the groups; false (with a log
// line) when the file does not run or defines no such table. A scene listed by several groups
// maps to the one read last.
bool load_levels(scene_groups& groups, KS50::TScript& script, const KS50::TString& file_name);
// The name of the group that lists the scene, or the scene name itself when none does.
KS50::TString string_map_lookup(const scene_groups& groups, const KS50::TString& scene);

#include "game/model/entity_layout.h"

#include <string>

#include "core/script/lua_table.h"
#include "core/script/script.h"

// ---- Least scene groups, written for the board until the layouts land (to be replaced) ----
scene_groups::~scene_groups() = default;

void scene_groups::select(const KS50::TString& name) {
    scene_list.clear();
    if (groups_table != nullptr) {
        if (std::unique_ptr<KS50::TLuaTable> group = groups_table->GetTable(name)) {
            for (int j = 1;; ++j) {
                const KS50::TString scene = group->GetStringAt(j, "");
                if (scene.IsEmpty()) {
                    break;
                }
                scene_list.push_back(scene);
            }
            return;
        }
    }
    const std::string text = name.CStr();
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = text.find(' ', start);
        const std::string piece =
            text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!piece.empty()) {
            scene_list.emplace_back(piece.c_str());
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
}

void load_levels(scene_groups& groups, KS50::TScript& script, const KS50::TString& file_name) {
    groups.group_of_scene.clear();
    script.DoFile(file_name);
    groups.groups_table = script.GetGlobalTable("levels");
    if (groups.groups_table == nullptr) {
        return;
    }
    std::vector<KS50::TString> names;
    std::unique_ptr<KS50::TLuaObjectWrapper> key;
    while (std::unique_ptr<KS50::TLuaObjectWrapper> value = groups.groups_table->Next(&key)) {
        if (value->IsTable() && key != nullptr && key->ToString().IsNotEmpty()) {
            names.push_back(key->ToString());
        }
    }
    for (const KS50::TString& group_name : names) {
        std::unique_ptr<KS50::TLuaTable> group = groups.groups_table->GetTable(group_name);
        for (int j = 1; group != nullptr; ++j) {
            const KS50::TString scene = group->GetStringAt(j, "");
            if (scene.IsEmpty()) {
                break;
            }
            groups.group_of_scene[scene] = group_name;
        }
    }
}

KS50::TString string_map_lookup(const scene_groups& groups, const KS50::TString& scene_name) {
    auto found = groups.group_of_scene.find(scene_name);
    return found != groups.group_of_scene.end() ? found->second : scene_name;
}
// ---- end of the least scene groups ----

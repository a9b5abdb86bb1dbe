// The scenes module of the board's persistence manager. A load makes the listed scenes: first
// every scene record with its objects (each scene's script run, `create_objects`), then one
// scene per step (the scene's stored changes read as the global "diff", its script run again,
// `load_objects`, `start`), so that the loading bar advances between scenes. A save writes one
// scene per step: the properties of its objects that differ from what the scene's script
// declared, under `key_prefix` + the scene's name. Each level's Lua table `lv` is stored under
// `key_prefix` + level + "_lv" whenever the player leaves the level, and with the current scene.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/text/string.h"
#include "game/flow/pers_manager.h"
#include "game/model/var_bind_callback_table.h"

class board;
class datatype;
class scene;

namespace KS50 {
class TLuaFunction;
class TLuaTable;
}  // namespace KS50

// Whether a scene name from a script or a save may name a folder: one plain component, no "..",
// no path separator, no drive letter or other colon.
bool scene_name_safe(const KS50::TString& name);

class mod_scenes : public pers_mod {
public:
    static constexpr const char* kScriptFile = "scene.lua";

    mod_scenes();
    ~mod_scenes() override;

    // One scene per call. A load of no names and a save with no loaded scene finish at once.
    int load() override;
    int save_step() override;
    // Drops the watchers.
    void unload() override;

    // Switches the Lua level table to the scene's level when the level changes.
    void switch_level(const KS50::TString& scene_name);
    // Runs the scene's script, which sets the global "level" ("level = {}" when it fails or the
    // name is refused).
    void load_scene_script(const KS50::TString& scene_name);
    void bind_tables(var_bind_callback_table& binder, scene* target);
    // The board's scenes folder, the name, "/scene.lua"; empty for a refused name.
    KS50::TString scene_script_path(const KS50::TString& scene_name) const;
    void declare_all();
    void load_scene_state(scene* target);
    void forget_scene(const KS50::TString& scene_name);
    // Called once, when the scene is next saved (the current scene's name when set by a script).
    void set_scene_watcher(const KS50::TString& scene_name,
                           std::unique_ptr<KS50::TLuaFunction> watcher);
    KS50::TLuaFunction* scene_watcher(const KS50::TString& scene_name) const;
    // The text of a saved-values table as the datatype writer stores it (changed values only).
    static std::string saved_text(datatype& table);

    int scene_index = 0;
    size_t next_name = 0;
    var_bind_callback_table binding;
    KS50::TString current_level;
    std::map<KS50::TString, std::unique_ptr<KS50::TLuaFunction>> watchers;
    std::vector<KS50::TString> scene_names;
    board* owner = nullptr;

private:
    void run(const KS50::TString& text);

    std::unique_ptr<KS50::TLuaTable> level_table_;
    std::unique_ptr<KS50::TLuaTable> diff_table_;
};

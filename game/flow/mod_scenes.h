// The scenes module of the board's persistence manager. A load makes the listed scenes: first
// every scene record with its objects (each scene's script run, `create_objects`), then per
// scene a step that reads its stored changes as the global "diff" and runs its script again,
// and steps that restore its objects a batch at a time and `start` it, so that the loading bar
// advances between scenes and no frame of a large level holds the whole load. A save writes one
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
    // Objects restored in one frame of a load: a few milliseconds' work on a slow machine.
    static constexpr size_t kObjectsPerStep = 64;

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
    // Whether the name is a scene the game has: one a level lists, one of the level chosen last,
    // or one whose folder holds a scene script.
    bool scene_known(const KS50::TString& scene_name) const;
    // Takes a saved list of the scenes to load: each scene once, where it first comes, and no
    // name that is no scene of the game's (each dropped one logged). A list left empty leaves
    // the level's own list in place.
    void take_saved_names(std::vector<KS50::TString> names);
    // Makes every listed scene, each once.
    void declare_all();
    // Logs the scene and begins restoring its objects from the bound tables.
    void load_scene_state(scene* target);
    // Restores the next objects of the scene; once they are all restored, starts the scene and
    // answers true.
    bool restore_step(scene* target);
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
    // Where the load under way stands: the objects to make, or the next scene's script to read,
    // or its objects to restore.
    enum class load_phase { declare, read, restore };

    void run(const KS50::TString& text);

    load_phase phase_ = load_phase::declare;

    std::unique_ptr<KS50::TLuaTable> level_table_;
    std::unique_ptr<KS50::TLuaTable> diff_table_;
};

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
    // name is refused); false when it did not run.
    bool load_scene_script(const KS50::TString& scene_name);
    void bind_tables(var_bind_callback_table& binder, scene* target);
    // The board's scenes folder, the name, "/scene.lua"; empty for a refused name.
    KS50::TString scene_script_path(const KS50::TString& scene_name) const;
    // The game's own name of the scene a name finds: a scene of the game's levels or of the
    // level chosen last, another spelling finding the same folder as the file lookup does
    // (ASCII letters in either case) taken for it. Empty for any other name, and for a name
    // whose state would be stored under another table's key ("items", the inventory's).
    KS50::TString scene_of_game(const KS50::TString& scene_name) const;
    // Whether the name is a scene of the game's, spelt as the game spells it.
    bool scene_known(const KS50::TString& scene_name) const;
    // Whether the key of the scene's state is another table's: a module's, or a level's.
    bool key_taken(const KS50::TString& scene_name) const;
    // Takes a saved list of the scenes to load: each scene once, where it first comes, under
    // the game's name for it, and no name that is no scene of the game's (each dropped one
    // logged). A list left empty leaves the level's own list in place and answers false.
    bool take_saved_names(std::vector<KS50::TString> names);
    // The scene a resume enters for the saved current scene, `listed` telling whether the
    // saved list gave the scenes to load (without it, or when it names no scene of the current
    // scene's level, a current scene of the game's brings its level's scenes): that scene when
    // it is among the scenes to load; otherwise (renamed, unknown, empty, or not listed) the
    // first scene of the level the listed scenes belong to, put first in the list when it is
    // not there, and a log line. Empty only when there is no scene to load.
    KS50::TString resume_scene(const KS50::TString& saved, bool listed);
    // The level's scenes that are scenes of the game's, each once, in the level's order.
    std::vector<KS50::TString> game_scenes_of_level(const KS50::TString& level) const;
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

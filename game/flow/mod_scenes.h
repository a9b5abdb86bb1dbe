// The scenes module of the board's persistence manager. A load makes the listed scenes: first
// every scene record with its objects (each scene's script run, `create_objects`), then one
// scene per step (its script run again, `load_objects`, `start`), so that the loading bar
// advances between scenes. This is the module's fresh-start form: it reads and writes nothing
// stored (no saved scene values, no stored level tables); saving keeps nothing yet.
#pragma once

#include <memory>
#include <vector>

#include "core/text/string.h"
#include "game/flow/pers_manager.h"
#include "game/model/var_bind_callback_table.h"

class board;
class scene;

namespace KS50 {
class TLuaTable;
}

// Whether a scene name from a script or a save may name a folder: one plain component, no "..",
// no path separator, no drive letter or other colon.
bool scene_name_safe(const KS50::TString& name);

class mod_scenes : public pers_mod {
public:
    static constexpr const char* kScriptFile = "scene.lua";

    int load() override;
    int save_step() override;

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

    int scene_index = 0;
    size_t next_name = 0;
    var_bind_callback_table binding;
    KS50::TString current_level;
    std::vector<KS50::TString> scene_names;
    board* owner = nullptr;

private:
    void run(const KS50::TString& text);

    std::unique_ptr<KS50::TLuaTable> level_table_;
    std::unique_ptr<KS50::TLuaTable> diff_table_;
};

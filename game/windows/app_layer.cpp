#include "game/windows/app_layer.h"

#include "core/math/random.h"
#include "core/render/renderer.h"
#include "core/script/script.h"
#include "core/settings/settings_flag.h"
#include "core/sound/sound_manager.h"
#include "core/window/platform_services.h"
#include "core/window/window_manager.h"
#include "core/window/window_script.h"
#include "game/flow/game_profiles.h"
#include "game/model/game_string.h"
#include "game/model/debug_mode.h"
#include "game/model/file_commands.h"
#include "game/model/math_functions.h"
#include "game/model/path_helper.h"
#include "game/model/random_helpers.h"
#include "game/windows/debug_tools.h"
#include "platform/platform.h"

namespace {

// Scripts every run starts with, and those only developer runs add.
constexpr const char* kStartScripts[] = {"misc/effects/general_effects.lua",
                                         "scenes/common/interpuzzle.lua", "misc/random_norep.lua"};
constexpr const char* kDebugStartScripts[] = {"misc/random_norep_debug.lua", "debug.lua"};

void SeedGameRandom() {
    // One draw of the platform's generator; without a platform (tools, tests) the game's
    // generator keeps the seed it has.
    if (KS50::TPlatform* platform = KS50::TPlatform::Get()) {
        game_random().Seed(platform->RandomUInt());
    }
}

}  // namespace

app_layer_state& app_layer() {
    static app_layer_state state;
    return state;
}

namespace {

void Init(void (*exit_hook)(), KS50::TScript* script) {
    app_layer_state& layer = app_layer();
    // The video flag, the window count and the quit-on-last-window flag start cleared.
    layer = app_layer_state();
    layer.window_manager = KS50::TWindowManager::Get();
    layer.platform = KS50::TPlatform::Get();
    layer.script = script;
    layer.renderer = KS50::TRenderer::Get();
    layer.sound_manager = KS50::TSoundManager::Get();
    // One slot with the empty prefix; a second start-up in the same process (tests) keeps it.
    if (path_helper::default_slot() == 0) {
        path_helper::init();
    }
    // game_options::register_script (is_voiceover_active, is_full_screen) joins with the
    // options.
    debug_mode_set(KS50::settings_flag("cheatmode") || KS50::settings_flag("mycheats"));
    layer.exit_hook = exit_hook;
    if (layer.renderer != nullptr) {
        layer.renderer->SetOption("texture_rectangle", "1");
    }
    // The window types of the option, profile, list, requester, slide, animated-button, video
    // and text-edit windows ("win_resizable", "win_options", "win_users", "win_listbox",
    // "win_combobox", "win_requester", "win_req_edit", "win_slide", "button_animated",
    // "win_video", "TextEdit") are registered here, in that order, as their classes join.
    if (KS50::TPlatformServices* platform = KS50::TPlatformServices::Get()) {
        layer.string_table = platform->GetStringTable();
    }
    game_string_table_set(layer.string_table);
    if (script != nullptr) {
        register_math_functions(*script);
        register_file_commands(*script);
    }
    SeedGameRandom();
    if (script == nullptr) {
        return;
    }
    for (const char* file : kStartScripts) {
        script->DoFile(file);
    }
    if (debug_mode()) {
        for (const char* file : kDebugStartScripts) {
            script->DoFile(file);
        }
    }
}

}  // namespace

void app_layer_init(void (*exit_hook)()) {
    KS50::TWindowManager* windows = KS50::TWindowManager::Get();
    Init(exit_hook, windows != nullptr ? windows->GetScript() : nullptr);
}

void app_layer_init(void (*exit_hook)(), KS50::TScript& script) {
    Init(exit_hook, &script);
}

void app_layer_shutdown() {
    app_layer_state& layer = app_layer();
    // The console goes whether or not this is a developer run: nothing of it may outlive the
    // script it runs typed Lua in.
    debug_tools_shutdown();
    if (void (*hook)() = layer.exit_hook) {
        layer.exit_hook = nullptr;
        hook();
    }
    // The string table belongs to the application object, which goes after this: nothing may
    // look labels up in it from here on.
    game_string_table_set(nullptr);
    layer.string_table = nullptr;
    game_profiles_shutdown();
    // The files scripts left open are closed while the file layer still stands.
    file_commands_close_all();
    // The cursor manager is deleted here as it joins.
}

// The game's application layer: the framework singletons the game keeps, the process-wide
// values the game windows share, and the layer's start-up and tear-down. The game's start-up
// (game_entry.h) runs `app_layer_init` first and its exit runs `app_layer_shutdown`.
#pragma once

namespace KS50 {
class TPlatform;
class TRenderer;
class TScript;
class TSoundManager;
class TStringTable;
class TWindowManager;
}  // namespace KS50

struct app_layer_state {
    KS50::TWindowManager* window_manager = nullptr;
    KS50::TPlatform* platform = nullptr;
    // The window manager's script: every game script, Lua global and script file of the game
    // runs in it.
    KS50::TScript* script = nullptr;
    KS50::TRenderer* renderer = nullptr;
    KS50::TSoundManager* sound_manager = nullptr;
    const KS50::TStringTable* string_table = nullptr;
    // Called by `app_layer_shutdown`; may be null.
    void (*exit_hook)() = nullptr;
    // Set while a video window is open.
    bool is_video_playing = false;
    int open_game_windows = 0;
    // When set, closing the last game window runs `app_layer_shutdown`; nothing sets it.
    bool quit_on_last_window = false;
};

app_layer_state& app_layer();

// Start-up of the layer over the window manager's script (nothing of the script is done
// without one).
void app_layer_init(void (*exit_hook)());
// The same over the given script, for the layer's tests.
void app_layer_init(void (*exit_hook)(), KS50::TScript& script);
// Tear-down: the debug tools, then the exit hook. A second call does nothing more.
void app_layer_shutdown();

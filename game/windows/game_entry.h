// The top of the game: the program's entry writes the game's identity into the settings and
// hands the framework's main entry five callbacks. Start-up builds the application layer in a
// fixed order and runs the first scripts, from which everything else opens; the other
// callbacks forward drawing, updating and input to the window manager, and the exit callback
// tears the layer down in reverse.
#pragma once

#include <vector>

#include "core/text/string.h"
#include "core/window/window.h"

namespace KS50 {
class TDisplayModeList;
struct TEvent;
}  // namespace KS50

class object_sound;

// The game's one game mode (and medal mode): the score system's mode list and the settings'
// `lhgamemodename1` and `lhgamemedalname1`.
inline constexpr const char* kGameModeName = "glyphex_story";
// The scripts start-up runs last: the first when the display offers at least 1024 x 768.
inline constexpr const char* kBeginScript = "misc/begin.lua";
inline constexpr const char* kNotBeginScript = "misc/not_begin.lua";

// Touches the game's static objects in their order, so that they are made in it and, at
// process exit, destroyed in the reverse order. The entry calls it before anything else.
void game_statics_init();
// Writes the game's identity into the settings: publisher, game name, the key the stored
// files are enciphered with, the high-score handle and mode names, software culling.
void set_framework_context();
// The framework's main entry with the game's callbacks; returns the exit code.
int game_main(const char* command_line);

// The five callbacks.
bool game_init(const char* command_line);
bool game_on_event(KS50::TEvent& event);
void game_draw();
void game_update(float seconds);
// The exit survey of pre-release builds (the setting `prerelease`): the localised text of
// "exit_survey_url" opens in the browser unless it is empty or "#####". Then the windows, the
// game variables and the application layer go.
void game_on_exit();
// The exit survey alone.
void exit_survey_open();

// The entry's exit hook: the effect dispenser and the score system as they join, then the
// play time.
void game_shutdown();
// Closes the program the way the player asked to: the quit-verify, pause and diary windows
// go, then the game window saves and quits, or, with no game running, the program quits at
// once with code 0. Also the Lua global `quit_confirmation`.
void quit_confirmation();
// Why nobody is there to answer a notice any more, as the log says it: the system ends the
// program, or the main script's message loop has failed. Null while the player can answer.
const char* nobody_answers();
// The run's play time: the button sounds (and the music manager and metrics as they join) and
// the session's game-state values.
void playtime_begin(const KS50::TString& version);
void playtime_end();
// The screen metrics from the display, and in developer runs the debug tools.
void screen_metrics_init();
// A game window class by its window type name, as start-up registers it.
struct game_window_type {
    const char* type_name;
    KS50::TWindowClassId class_id;
};
// The game's window types in registration order.
const std::vector<game_window_type>& game_window_types();
// Which start script the display modes call for.
const char* begin_script_for(const KS50::TDisplayModeList& modes);

// The game screen's window: the one named "game_window" under the root window, whatever its
// kind; null when there is none.
KS50::TWindow* game_window_under_root();

// A notice for the player over everything (windows/requester/notice_req.lua in the modal
// window "notice"): a title and a body as shown, and one or two buttons, each a string-table
// label and the name of a Lua global function it runs (null: it only closes the notice).
struct notice_button {
    const char* label;
    const char* command;
};
inline constexpr const char* kNoticeModal = "notice";
inline constexpr const char* kNoticeScript = "windows/requester/notice_req.lua";
// The notice's own window, under the modal window.
inline constexpr const char* kNoticeWindow = "notice_window";
// Its body text.
inline constexpr const char* kNoticeBody = "notice_body";
void notice_open(const KS50::TString& title, const KS50::TString& body,
                 const std::vector<notice_button>& buttons);
// Once per frame: the oldest save refused outside the game's own saves (pers_io_refusals.h)
// is told as a refused game save is, "Try again" or go on unsaved, once no notice is up.
void refused_save_tell();
// What start-up found of the players' file, told once: a damaged file set aside (where it
// went, how many players came back), or a file that can only be read. Nothing otherwise.
void storage_notice_at_start();
// A player's files follow their player from start-up on: they move with a rename and go
// with a delete, also before any game has been played.
void user_file_hooks_install();

// Default press and hover sounds of button entities; null outside the play time.
object_sound* button_click_sound();
object_sound* button_hover_sound();

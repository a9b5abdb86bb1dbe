#include "game/windows/game_entry.h"

#include <lua.hpp>

#include <algorithm>
#include <memory>

#include "core/files/file_index.h"
#include "core/input/event.h"
#include "core/script/lua_tstring.h"
#include "core/script/lua_bind.h"
#include "core/script/script.h"
#include "core/settings/settings.h"
#include "core/text/format.h"
#include "core/text/markup.h"
#include "core/text/text_graphic.h"
#include "core/text/text_layout.h"
#include "core/window/button.h"
#include "core/window/message.h"
#include "core/window/modal_window.h"
#include "core/window/platform_services.h"
#include "core/window/text_control.h"
#include "core/window/window.h"
#include "core/window/window_manager.h"
#include "core/window/window_script.h"
#include "game/flow/cursor_manager.h"
#include "game/flow/game_board.h"
#include "game/flow/game_options.h"
#include "game/flow/music_manager.h"
#include "game/flow/game_profiles.h"
#include "game/flow/game_vars.h"
#include "game/flow/metrics.h"
#include "game/flow/pers_io_files.h"
#include "game/flow/pers_io_refusals.h"
#include "core/prefs/prefs_db.h"
#include "game/flow/score_system.h"
#include "game/model/button.h"
#include "game/model/game_string.h"
#include "game/model/datatype.h"
#include "game/model/debug_mode.h"
#include "game/model/game_log.h"
#include "game/model/mouse_state.h"
#include "game/model/object_sound.h"
#include "game/model/path_helper.h"
#include "game/model/random_helpers.h"
#include "game/model/screen_metrics.h"
#include "game/windows/app_layer.h"
#include "game/windows/diary_manager.h"
#include "game/windows/debug_overlay.h"
#include "game/windows/debug_tools.h"
#include "game/windows/key_state.h"
#include "game/windows/win_base_fx.h"
#include "game/windows/game_button.h"
#include "game/windows/win_effect.h"
#include "game/windows/win_game.h"
#include "game/windows/win_ipad.h"
#include "game/windows/win_ipad_glyphex.h"
#include "game/windows/win_ipad_places.h"
#include "game/windows/win_ipad_progress.h"
#include "game/windows/win_main_menu.h"
#include "game/windows/win_theora_plus.h"
#include "game/windows/win_resizable.h"
#include "game/windows/win_video.h"
// The dialogs: requesters, lists, users, options, pause.
#include "game/windows/win_listbox.h"
#include "game/windows/win_options.h"
#include "game/windows/win_pause.h"
#include "game/windows/win_requester.h"
#include "game/windows/win_users.h"
#include "game/windows/win_summary.h"
#include "game/windows/win_credits.h"
#include "game/windows/win_instructions.h"
#include "game/windows/win_debug_map.h"
#include "game/windows/win_hiscore.h"
#include "game/windows/win_server_submit.h"
#include "game/windows/button_animated.h"
#include "game/windows/text_edit.h"
#include "platform/display_modes.h"
#include "platform/framework_main.h"
#include "platform/platform.h"
#include "platform/system_end.h"
#include "services/game_state/game_state.h"

using KS50::TString;

namespace {

// The game's identity. The key enciphers the player's stored files (preferences, local
// scores): changing it makes every stored file unreadable. It is written to the settings
// and nowhere else, and never logged.
constexpr const char* kPublisher = "Fenwright";
constexpr const char* kGameName = "Quennary";
constexpr const char* kEncryptionKey = "Rm3xQp9LtWzk";
constexpr const char* kGameHandle = "Quennary";
// The game's modes and medal modes, each list ended by a null entry.
constexpr const char* kGameModes[] = {kGameModeName, nullptr};
constexpr const char* kMedalModes[] = {kGameModeName, nullptr};

constexpr int kGameWidth = 1024;
constexpr int kGameHeight = 768;
// Kind of the messages telling the game or menu window of an activation change.
constexpr int kActivationMessageKind = 1000;
constexpr const char* kMissingLabel = "#####";
// The page a pre-release build asks its testers to fill in as they leave.
constexpr const char* kExitSurveyLabel = "exit_survey_url";

constexpr const char* kButtonClickSound = "sounds/general/button_click.ogg";
constexpr const char* kButtonHoverSound = "sounds/general/button_hover.ogg";

// A window that the close request takes down first, and the modal window to pop for it.
struct closing_modal {
    const char* window;
    const char* modal;
};
constexpr closing_modal kClosingModals[] = {
    {"quit_verify_window", "quit_verify"}, {"pause_window", "pause"}, {"ipad", "ipad"}};

struct play_time {
    std::unique_ptr<music_manager> music;
    std::unique_ptr<object_sound> click;
    std::unique_ptr<object_sound> hover;
};

play_time& PlayTime() {
    static play_time state;
    return state;
}

// With the setting `quitafterframe`, the run ends after that many frames: a headless run that
// nobody closes.
int gFramesLeft = 0;

// A close at the menu whose commit was refused while a notice is up waits for the player's
// answer to it (one notice at a time), and goes on once the notice has closed: the quit's own
// notice answered Try again among them, whose button runs while it is still up.
bool gCloseWaitsOnNotice = false;
// The program's quit is posted: nobody is left to answer a notice, and a refusal still waiting
// to be told (its writes perhaps stored by the quit's own commit since) is not.
bool gQuitPosted = false;
// The main script's message loop has failed: nothing answers the windows any more, and the
// program closes as the system's end closes it, with the failure's exit code.
bool gMessageLoopFailed = false;
// Its close starts at the next frame, outside the script's resume that found the failure.
bool gCloseForFailedLoop = false;

constexpr const char* kGameWindow = "game_window";

KS50::TWindow* FindUnderRoot(const char* name) {
    KS50::TWindowManager* windows = KS50::TWindowManager::Get();
    KS50::TWindow* root = windows != nullptr ? windows->GetRootWindow() : nullptr;
    return root != nullptr ? root->FindChild(name, -1) : nullptr;
}

void PostQuit(int code) {
    gQuitPosted = true;
    if (KS50::TPlatformServices* platform = KS50::TPlatformServices::Get()) {
        platform->PostQuit(code);
    }
}

void SetModeNames(const char* key, const char* const* names) {
    for (int n = 1; names[n - 1] != nullptr; ++n) {
        KS50::TSettings::Set(KS50::Format("%s%d", key, n), names[n - 1]);
    }
}

void SetGameState(const char* key, int value) {
    if (KS50::TGameState* state = KS50::TGameState::Get()) {
        state->SetIntValue(key, value);
    }
}

std::unique_ptr<object_sound> LoadButtonSound(const char* file) {
    auto sound = std::make_unique<object_sound>();
    sound->load(file, false);
    return sound;
}

void SendActivation(const KS50::TEvent& event) {
    KS50::TWindow* window = game_window_under_root();
    if (window == nullptr) {
        window = FindUnderRoot("menu_window");
    }
    if (window != nullptr) {
        KS50::TWindow::SendMessage(
            window,
            std::make_unique<KS50::TMessage>(
                kActivationMessageKind, event.detail != 0 ? "activate" : "deactivate", nullptr));
    }
}

// The display switched by itself (Alt+Enter): the options keep and save the new state, and
// an open options window shows it. The event tells the state as of the switch; the display
// itself, when there is one, tells it as of now.
void display_toggled(const KS50::TEvent& event) {
    KS50::TPlatform* platform = KS50::TPlatform::Get();
    game_options& options = game_options::get();
    options.full_screen = platform != nullptr ? platform->IsFullScreen() : event.detail != 0;
    options.save();
    SetGameState(win_options::kFullScreenValue, options.full_screen ? 1 : 0);
    KS50::TWindow* button = FindUnderRoot(win_options::kFullScreenButton);
    if (button != nullptr && button->IsKindOf(KS50::TButton::ClassId())) {
        static_cast<KS50::TButton*>(button)->SetToggleState(options.full_screen);
    }
}

// The refused save the notice on screen tells of: its buttons act on it.
refused_save& ShownRefusal() {
    static refused_save shown;
    return shown;
}

constexpr const char* kRefusedRetryGlobal = "on_refused_save_retry";
constexpr const char* kRefusedGiveUpGlobal = "on_refused_save_give_up";

int LuaRefusedRetry(lua_State* /*state*/) {
    // Taken out first: the retry may report the save again, as a new refusal.
    const refused_save shown = std::move(ShownRefusal());
    ShownRefusal() = refused_save();
    if (shown.retry) {
        shown.retry();
    }
    return 0;
}

int LuaRefusedGiveUp(lua_State* /*state*/) {
    game_log("pers", "A refused save was given up: the player goes on unsaved");
    // Taken out first, as for Try again: playing on may tell something of its own.
    const refused_save shown = std::move(ShownRefusal());
    ShownRefusal() = refused_save();
    if (shown.give_up) {
        shown.give_up();
    }
    return 0;
}

// The quit's notice when what waited unstored is refused again: Try again runs the quit once
// more, asking again if the disk refuses it again, Quit unsaved ends the program with the store
// as last committed.
constexpr const char* kQuitRetryGlobal = "on_quit_save_retry";
constexpr const char* kQuitUnsavedGlobal = "on_quit_unsaved";

int LuaQuitRetry(lua_State* /*state*/) {
    // Run from the notice's button, the quit would find that very notice up and take it for
    // another one's: it runs once the notice has closed.
    gCloseWaitsOnNotice = true;
    return 0;
}

int LuaQuitUnsaved(lua_State* /*state*/) {
    game_log("pers", "The program quits unsaved: the store stays as last committed");
    // What waited is taken back: the players' file commits what waits as it closes, and a disk
    // with room again by then would store what the player has just given up. A close asked again
    // over this notice waited on this answer: nothing more is committed.
    profiles::drop_since(0);
    gCloseWaitsOnNotice = false;
    PostQuit(0);
    return 0;
}

int LuaKeybFlags(lua_State* state) {
    lua_pushnumber(state, key_state::get().last_flags());
    return 1;
}

void RegisterGlobals(KS50::TScript& script) {
    lua_State* state = script.GetState();
    KS50::PushFunctionClosure(state, &quit_confirmation);
    KS50::SetGlobalRaw(state, "quit_confirmation");
    lua_pushcfunction(state, &LuaKeybFlags);
    KS50::SetGlobalRaw(state, "keyb_flags");
    lua_pushcfunction(state, &LuaRefusedRetry);
    KS50::SetGlobalRaw(state, kRefusedRetryGlobal);
    lua_pushcfunction(state, &LuaRefusedGiveUp);
    KS50::SetGlobalRaw(state, kRefusedGiveUpGlobal);
    lua_pushcfunction(state, &LuaQuitRetry);
    KS50::SetGlobalRaw(state, kQuitRetryGlobal);
    lua_pushcfunction(state, &LuaQuitUnsaved);
    KS50::SetGlobalRaw(state, kQuitUnsavedGlobal);
}

// A run left unsaved: start-up told the player that nothing will be saved (a players' file
// that could not be opened for writing), or the player chose Play on at its refused making, so
// each write the data folder refuses later is expected and not told again. A file whose making
// was refused is not that while its Try again waits: the player has not given it up.
bool StorageCanOnlyBeRead() {
    game_profiles* players = game_profiles_get();
    return players != nullptr && players->run_unsaved();
}

void RegisterWindowTypes() {
    KS50::TWindowManager* windows = KS50::TWindowManager::Get();
    if (windows == nullptr) {
        return;
    }
    for (const game_window_type& type : game_window_types()) {
        windows->RegisterWindowType(type.type_name, type.class_id);
    }
}

}  // namespace

void game_statics_init() {
    key_state::get();
    mouse_state::get();
    // game_options joins here.
    path_helper::folders();
    game_random();
    object_sound::loaded_slots();
    // The metrics texts and lists join here.
    game_datatype_creator();
    // The timeline channel table joins here.
    debug_tools();
    debug_click_sound();
    fatal_requester();
    // The script file commands' handle tables join here.
    info_requester();
    PlayTime();
}

void set_framework_context() {
    KS50::TSettings::Set("publisher", kPublisher);
    KS50::TSettings::Set("gamename", kGameName);
    KS50::TSettings::Set("encryptionkey", kEncryptionKey);
    KS50::TSettings::Set("lhgamehandle", kGameHandle);
    SetModeNames("lhgamemodename", kGameModes);
    SetModeNames("lhgamemedalname", kMedalModes);
    KS50::TSettings::Set("softwaretextureculling", "1");
}

namespace {

// The script start-up runs first, before the game's variables and windows.
constexpr const char* kSettingsScript = "settings.lua";
// The exit code of a run whose start scripts failed, or the main script's message loop.
constexpr int kStartScriptFailedExitCode = 1;

// Standard error and the log say which script failed and where: the program then ends, as the
// windows that script was to open or answer never come, and a window with nothing in it, or
// one that nothing answers, would tell the player nothing of why.
void script_failure_report(const char* name, const TString& failure) {
    KS50::ReportStartupProblem(KS50::Format("%s failed: %s", name, failure));
    KS50::LogStartupProblems();
}

// Runs one of the scripts start-up runs; false, with the program asked to end, when it failed.
bool start_script_run(KS50::TScript& script, const char* name) {
    // A game without the file starts as far as it can; its menu is what a player would miss.
    if (!KS50::FileExists(name)) {
        return true;
    }
    TString failure;
    if (script.DoFile(name, &failure)) {
        return true;
    }
    script_failure_report(name, failure);
    PostQuit(kStartScriptFailedExitCode);
    return false;
}

}  // namespace

int game_main(const char* command_line) {
    const int code = KS50::FrameworkMain(nullptr, nullptr, command_line, 1, &game_init,
                                         &game_on_event, &game_draw, &game_update, &game_on_exit,
                                         false);
    // The close after a failed message loop ends as a close does; the run still failed.
    return gMessageLoopFailed && code == 0 ? kStartScriptFailedExitCode : code;
}

const char* nobody_answers() {
    if (KS50::TSystemEnd::Asked() != 0) {
        return "The system ends the program";
    }
    return gMessageLoopFailed ? "The main script has failed" : nullptr;
}

bool game_init(const char* /*command_line*/) {
    // A run before this one in the same process may have ended with any of these set.
    gCloseWaitsOnNotice = false;
    gQuitPosted = false;
    gMessageLoopFailed = false;
    gCloseForFailedLoop = false;
    app_layer_init(&game_shutdown);
    KS50::TSettings::Set("lh_context", "");
    // A table without the label keeps the title the settings gave.
    const TString title = game_string("game_name");
    if (title.IsNotEmpty() && title != kMissingLabel) {
        KS50::TSettings::Set("windowtitle", title);
    }
    if (KS50::TPlatform* platform = KS50::TPlatform::Get()) {
        platform->SetDisplayMode(kGameWidth, kGameHeight, false, false, 0);
    }
    KS50::TScript* script = app_layer().script;
    game_profiles_startup(script);
    user_file_hooks_install();
    game_score_system_startup(kGameModes, script);
    playtime_begin(KS50::TSettings::Get("version", ""));
    if (script != nullptr && !start_script_run(*script, kSettingsScript)) {
        return false;
    }
    game_vars::get().init(script);
    win_fx_dispenser_set(std::make_unique<somnar_win_effects>());
    RegisterWindowTypes();
    win_theora_plus::player_install();
    win_theora_plus::timeline_maker_set(sp_video_timeline::maker());
    menu_music_player::install();
    win_game_links_install();
    diary_manager::install();
    if (script != nullptr) {
        RegisterGlobals(*script);
    }
    // The current profile is selected again, so that the player's data (the game variables
    // among it) is applied over what "settings.lua" set.
    if (profiles::current_user() >= 0) {
        profiles::get().select_user(profiles::current_user());
    }
    if (script != nullptr) {
        cursor_manager::get().load_conf(*script);
    }
    screen_metrics_init();
    if (script != nullptr && PlayTime().music) {
        PlayTime().music->register_script(*script);
    }
    gFramesLeft = KS50::TSettings::Get("quitafterframe", "0").ToInt();
    if (script != nullptr) {
        KS50::TDisplayModeList modes;
        if (KS50::TPlatform* platform = KS50::TPlatform::Get()) {
            platform->GetDisplayModes(&modes);
        }
        const char* begin = begin_script_for(modes);
        if (!start_script_run(*script, begin)) {
            return false;
        }
        // The function the script returned is its message loop, which runs on at every frame:
        // its failure after its first wait is the script's failure too. The game a player
        // plays then is saved as the system's end saves it, asking nothing, as nothing would
        // answer the notice's buttons.
        KS50::TWindowManager* windows = KS50::TWindowManager::Get();
        if (windows != nullptr && windows->GetScript() == script) {
            windows->GetScript()->SetOnFailure([begin](const TString& failure) {
                script_failure_report(begin, failure);
                gMessageLoopFailed = true;
                gCloseForFailedLoop = true;
            });
        }
    }
    storage_notice_at_start();
    return true;
}

bool game_on_event(KS50::TEvent& event) {
    switch (event.kind) {
        case KS50::kEventClose:
            quit_confirmation();
            break;
        case KS50::kEventActivate:
            SendActivation(event);
            break;
        case KS50::kEventDisplayToggle:
            display_toggled(event);
            break;
        default:
            break;
    }
    if (KS50::TWindowManager* windows = KS50::TWindowManager::Get()) {
        windows->HandleEvent(event);
    }
    return true;
}

void game_draw() {
    if (KS50::TWindowManager* windows = KS50::TWindowManager::Get()) {
        windows->Draw();
    }
}

void game_update(float seconds) {
    if (KS50::TWindowManager* windows = KS50::TWindowManager::Get()) {
        windows->Update(seconds);
    }
    // Before a refusal waiting is told: the close was asked first, and its notice tells the
    // refusal too.
    if (gCloseForFailedLoop) {
        gCloseForFailedLoop = false;
        quit_confirmation();
    }
    if (gCloseWaitsOnNotice && FindUnderRoot(kNoticeWindow) == nullptr) {
        gCloseWaitsOnNotice = false;
        quit_confirmation();
    }
    refused_save_tell();
    named_player_maker::follow_try_again();
    if (gFramesLeft > 0 && --gFramesLeft == 0) {
        PostQuit(0);
    }
}

void refused_save_tell() {
    // One notice at a time: a refusal waits while any notice is up (the game's own
    // refused save among them).
    if (!refused_save_waiting() || FindUnderRoot(kNoticeWindow) != nullptr) {
        return;
    }
    // The system ends the program, or the quit is on its way: nobody is there to answer, and
    // the close waits on nothing.
    if (nobody_answers() != nullptr || gQuitPosted) {
        return;
    }
    if (StorageCanOnlyBeRead()) {
        game_log("pers", "Not told: nothing of this run is stored, as the player was told");
        refused_saves_clear();
        return;
    }
    // The game's own save goes first: a value refused on its way (as a scene is left) must not
    // stand in front of the notice of the save itself, whose answer decides whether the game
    // goes on or quits.
    auto* game = dynamic_cast<win_game*>(game_window_under_root());
    game_board* board = game != nullptr ? game->board_get() : nullptr;
    if (board != nullptr && (board->pers.busy() || board->pers.save_failed())) {
        return;
    }
    // The refusals of one moment are one notice: a full disk refusing a file and the database
    // in one step is one refusal to the player.
    refused_saves_join_since(0);
    ShownRefusal() = refused_save_take();
    const TString& reason = ShownRefusal().reason;
    // Play on keeps what the player does for the next commit, unless it leaves the run unsaved.
    const char* body =
        ShownRefusal().play_on_unsaved ? "refused_play_on_unsaved_body" : "refused_play_on_body";
    notice_open(game_string("save_failed_title"),
                game_string(body, reason.IsEmpty() ? TString("-") : reason),
                {{"save_failed_retry_label", kRefusedRetryGlobal},
                 {"save_failed_continue_label", kRefusedGiveUpGlobal}});
}

void exit_survey_open() {
    if (!game_profiles::is_pre_release()) {
        return;
    }
    const TString survey = game_string(kExitSurveyLabel);
    // A table without the label answers the label itself: no page to open either.
    if (survey.IsEmpty() || survey == kMissingLabel || survey == kExitSurveyLabel) {
        return;
    }
    if (KS50::TPlatformServices* platform = KS50::TPlatformServices::Get()) {
        platform->OpenUrl(survey);
    }
}

void game_on_exit() {
    exit_survey_open();
    if (KS50::TWindowManager* windows = KS50::TWindowManager::Get()) {
        windows->Shutdown();
    }
    object_sound::release_all();
    // The pointer images are textures: they go before the renderer.
    cursor_manager::get().unload();
    game_vars::get().shutdown();
    app_layer_shutdown();
}

void game_shutdown() {
    win_fx_dispenser_set(nullptr);
    win_theora_plus::timeline_maker_set(nullptr);
    win_theora_plus::player_uninstall();
    diary_manager::uninstall();
    menu_music::set(nullptr);
    game_score_system_shutdown();
    playtime_end();
}

void quit_confirmation() {
    KS50::TSystemEnd::CloseUnderWay();
    if (KS50::TPlatform* platform = KS50::TPlatform::Get()) {
        platform->ShowCursor(false);
    }
    KS50::TWindowManager* windows = KS50::TWindowManager::Get();
    for (const closing_modal& closing : kClosingModals) {
        if (windows != nullptr && FindUnderRoot(closing.window) != nullptr) {
            windows->PopModalWindow(closing.modal);
        }
    }
    // With a game running, the game window saves and then quits; otherwise the program quits
    // at once.
    KS50::TWindow* game = game_window_under_root();
    if (game != nullptr && game->IsKindOf(win_game::ClassId())) {
        static_cast<win_game*>(game)->on_close_game();
        return;
    }
    // What the player played on from waits for the next commit: the quit is the last one.
    if (!profiles::unstored() || profiles::commit(true)) {
        PostQuit(0);
        return;
    }
    const TString reason = profiles::storage_error();
    const char* told = reason.IsEmpty() ? "no reason given" : reason.CStr();
    // Nobody is there to answer when the system ends the program.
    if (const char* why = nobody_answers()) {
        game_log("pers",
                 "%s: what waited unstored was refused again (%s); the store stays as last "
                 "committed",
                 why, told);
        PostQuit(0);
        return;
    }
    // Refused again, the player chooses as at a running game's close: Try again or Quit
    // unsaved, never a quit without a word. A notice up (a refusal's, or the quit's own) is
    // answered first; the close goes on after it.
    if (FindUnderRoot(kNoticeWindow) != nullptr) {
        gCloseWaitsOnNotice = true;
        return;
    }
    game_log("pers", "What waited unstored was refused again as the program quits: %s", told);
    notice_open(game_string("save_failed_title"),
                game_string("save_failed_quit_body", reason.IsEmpty() ? TString("-") : reason),
                {{"save_failed_retry_label", kQuitRetryGlobal},
                 {"save_failed_quit_label", kQuitUnsavedGlobal}});
}

KS50::TWindow* game_window_under_root() {
    return FindUnderRoot(kGameWindow);
}

void notice_open(const TString& title, const TString& body,
                 const std::vector<notice_button>& buttons) {
    KS50::TWindowManager* windows = KS50::TWindowManager::Get();
    KS50::TScript* script = windows != nullptr ? windows->GetScript() : nullptr;
    if (script == nullptr) {
        return;
    }
    auto* modal = new KS50::TModalWindow();  // owned by the modal stack once pushed
    modal->SetName(kNoticeModal);
    // The texts travel as values; "#" shows them as they are, not as string-table labels. Its
    // buttons close it by its id: a window kept on top answers to nothing else.
    lua_State* state = script->GetState();
    lua_newtable(state);
    KS50::lua_push_tstring(state, modal->GetIdString());
    lua_setfield(state, -2, "modal");
    KS50::lua_push_tstring(state, TString("#") + title);
    lua_setfield(state, -2, "title");
    KS50::lua_push_tstring(state, TString("#") + body);
    lua_setfield(state, -2, "body");
    lua_newtable(state);
    int n = 0;
    for (const notice_button& button : buttons) {
        lua_newtable(state);
        lua_pushstring(state, button.label);
        lua_setfield(state, -2, "label");
        if (button.command != nullptr) {
            lua_pushstring(state, button.command);
            lua_setfield(state, -2, "command");
        }
        lua_rawseti(state, -2, ++n);
    }
    lua_setfield(state, -2, "buttons");
    KS50::SetGlobalRaw(state, "gNotice");
    // Whatever opens after it (a scene's hint, the pause screen) opens beneath: its buttons are
    // the player's only way on.
    modal->SetKeptOnTop(true);
    windows->PushModal(modal);
    windows->CreateWindowsFromFile(modal, kNoticeScript);
}

namespace {

void notice_body_break_path(const TString& path) {
    KS50::TWindow* notice = FindUnderRoot(kNoticeWindow);
    KS50::TWindow* body = notice != nullptr ? notice->FindChild(kNoticeBody, -1) : nullptr;
    KS50::TTextGraphic* graphic = body != nullptr && body->IsKindOf(KS50::TText::ClassId())
                                      ? static_cast<KS50::TText*>(body)->GetGraphic()
                                      : nullptr;
    // The text shown changed: the screen is drawn again, as for any text control's new text.
    if (graphic != nullptr && KS50::BreakPathAtSlashes(*graphic, path)) {
        KS50::InvalidateScreen();
    }
}

}  // namespace

void storage_notice_at_start() {
    game_profiles* players = game_profiles_get();
    const KS50::TPrefsDB* database = players != nullptr ? players->database() : nullptr;
    if (database == nullptr) {
        return;
    }
    if (database->FoundDamaged()) {
        const TString kept = database->DamagedFileKeptAs();
        game_log("pers", "Told the player: the players' file was damaged (kept as %s)",
                 kept.CStr());
        notice_open(game_string("storage_damaged_title"),
                    game_string("storage_damaged_body", kept.IsEmpty() ? TString("-") : kept,
                                KS50::Format("%d", database->RecoveredUsers()),
                                KS50::Format("%d", database->LostUsers())),
                    {{"req_ok_label", nullptr}});
        notice_body_break_path(kept);
        return;
    }
    if (StorageCanOnlyBeRead()) {
        const TString folder = KS50::GetFileSystemRoots().user;
        game_log("pers", "Told the player: progress cannot be saved in %s", folder.CStr());
        notice_open(game_string("storage_readonly_title"),
                    game_string("storage_readonly_body", folder), {{"req_ok_label", nullptr}});
        notice_body_break_path(folder);
    }
}

void user_file_hooks_install() {
    profiles::get().set_on_delete_user(&delete_user_files);
    profiles::get().set_on_rename_user(&rename_user_files);
}

void playtime_begin(const TString& version) {
    play_time& state = PlayTime();
    state.music = std::make_unique<music_manager>();
    state.click = LoadButtonSound(kButtonClickSound);
    state.hover = LoadButtonSound(kButtonHoverSound);
    button_default_sounds_set(state.click.get(), state.hover.get());
    metrics_setup(version, app_layer().script);
    SetGameState("SessionTime", 1);
    SetGameState("GameTime", 1);
}

void playtime_end() {
    play_time& state = PlayTime();
    state.music.reset();
    button_default_sounds_set(nullptr, nullptr);
    state.click.reset();
    state.hover.reset();
    SetGameState("SessionTime", 0);
    metrics_session_record();
}

void screen_metrics_init() {
    int width = kGameWidth;
    int height = kGameHeight;
    if (KS50::TPlatformServices* platform = KS50::TPlatformServices::Get()) {
        platform->GetDisplayMode(&width, &height, nullptr, nullptr, nullptr);
    }
    screen_metrics_set(width, height);
    if (debug_mode() && app_layer().script != nullptr) {
        debug_tools_init(*app_layer().script);
        debug_overlay_add();
    }
}

const std::vector<game_window_type>& game_window_types() {
    // In registration order; the pause, summary, credits, instructions, diary and debug-map
    // windows join at their places as their classes do.
    static const std::vector<game_window_type> types = {
        {GameButton::kTypeName, GameButton::ClassId()},
        {GameButtonSlide::kTypeName, GameButtonSlide::ClassId()},
        {win_base_fx::kTypeName, win_base_fx::ClassId()},
        {win_main_menu::kTypeName, win_main_menu::ClassId()},
        {win_game::kTypeName, win_game::ClassId()},
        {win_theora_plus::kTypeName, win_theora_plus::ClassId()},
        // The dialogs.
        {win_pause::kTypeName, win_pause::ClassId()},
        {win_req_tutorial::kTypeName, win_req_tutorial::ClassId()},
        {win_options::kTypeName, win_options::ClassId()},
        {win_users::kTypeName, win_users::ClassId()},
        {win_listbox::kTypeName, win_listbox::ClassId()},
        {win_combobox::kTypeName, win_combobox::ClassId()},
        {win_requester::kTypeName, win_requester::ClassId()},
        {win_req_edit::kTypeName, win_req_edit::ClassId()},
        {win_slide::kTypeName, win_slide::ClassId()},
        {win_ipad::kTypeName, win_ipad::ClassId()},
        {win_ipad_glyphex::kTypeName, win_ipad_glyphex::ClassId()},
        {win_summary::kTypeName, win_summary::ClassId()},
        {win_credits::kTypeName, win_credits::ClassId()},
        {win_instructions::kTypeName, win_instructions::ClassId()},
        {win_debug_map::kTypeName, win_debug_map::ClassId()},
        {win_resizable::kTypeName, win_resizable::ClassId()},
        {win_video::kTypeName, win_video::ClassId()},
        {THiscore::kTypeName, THiscore::ClassId()},
        {TServerSubmit::kTypeName, TServerSubmit::ClassId()},
        {win_ipad_places::kTypeName, win_ipad_places::ClassId()},
        {win_ipad_progress::kTypeName, win_ipad_progress::ClassId()},
        {button_animated::kTypeName, button_animated::ClassId()},
        {text_edit::kTypeName, text_edit::ClassId()},
    };
    return types;
}

const char* begin_script_for(const KS50::TDisplayModeList& modes) {
    for (const KS50::TDisplayMode* mode = modes.Next(nullptr); mode != nullptr;
         mode = modes.Next(mode)) {
        if (mode->width >= kGameWidth && mode->height >= kGameHeight) {
            return kBeginScript;
        }
    }
    return kNotBeginScript;
}

object_sound* button_click_sound() {
    return PlayTime().click.get();
}

object_sound* button_hover_sound() {
    return PlayTime().hover.get();
}

#include "game/windows/win_game.h"

#include <lua.hpp>

#include "core/script/lua_bind.h"
#include "core/script/lua_bindable.h"
#include "core/script/script.h"
#include "core/render/renderer.h"
#include "core/settings/settings.h"
#include "core/window/clock.h"
#include "core/window/message.h"
#include "core/window/modal_window.h"
#include "core/window/window_manager.h"
#include "core/window/window_script.h"
#include "game/flow/board_links.h"
#include "game/flow/game_board.h"
#include "game/flow/pers_io_refusals.h"
#include "game/flow/pers_manager.h"
#include "game/model/game_log.h"
#include "game/model/game_string.h"
#include "game/flow/score_system.h"
#include "game/flow/game_profiles.h"
#include "game/flow/profiles.h"
#include "core/text/format.h"
#include "core/text/text_graphic.h"
#include "core/script/script_number.h"
#include "game/model/debug_mode.h"
#include "game/model/debug_switches.h"
#include "game/model/mouse_state.h"
#include "game/model/ent_container.h"
#include "game/windows/app_layer.h"
#include "game/windows/debug_menus.h"
#include "game/windows/debug_tools.h"
#include "game/windows/game_entry.h"
#include "game/windows/key_state.h"
#include "game/windows/menu_ent.h"
#include "game/windows/win_main_menu.h"
#include "game/windows/section_2d.h"
#include "game/windows/tooltip_manager.h"
#include "platform/platform.h"
#include "platform/system_end.h"
#include "services/game_state/game_state.h"

using KS50::TString;

namespace {

constexpr const char* kPauseWindow = "pause";
constexpr const char* kCloseGlobal = "on_close_game";
constexpr const char* kBackToMenuGlobal = "on_back_to_menu";
// The main menu's window, as the menu's script names it.
constexpr const char* kMenuWindow = "menu_window";
constexpr const char* kPauseGlobal = "on_pause_game";
// The two lowest key flags: the debug shortcuts need one of them.
constexpr int kShortcutFlags = 3;
// The input level of the game's own key tests: a modal tool above it hides the keys.
constexpr int kGameKeyLevel = 0;
// The pointer overlay's text sits this far below and right of the pointer.
constexpr float kOverlayOffset = 16;

// The pointer's game coordinates beside it, for placing things by hand.
void pointer_overlay_draw() {
    KS50::TTextGraphic* label = debug_tools().pointer_label.get();
    if (label == nullptr) {
        return;
    }
    const mouse_state& mouse = mouse_state::get();
    label->SetText(KS50::Format("%d, %d", static_cast<int>(mouse.x), static_cast<int>(mouse.y)));
    const KS50::TRect extents = label->GetExtents(1);
    label->Draw(KS50::TVec2(mouse.x + kOverlayOffset - static_cast<float>(extents.left),
                            mouse.y + kOverlayOffset - static_cast<float>(extents.top)),
                0, 1, 1);
}

}  // namespace

// The Lua globals call the window through this bindable stand-in, so a closure that outlives
// the window raises instead of reaching a deleted window.
class win_game_globals : public KS50::TLuaBindable {
public:
    explicit win_game_globals(win_game& window) : window_(window) {}
    void close_game() { window_.on_close_game(); }
    void back_to_menu() { window_.on_back_to_menu(); }
    void save_retry() { window_.on_save_retry(); }
    void save_give_up() { window_.on_save_give_up(); }
    void pause_game() { window_.pause_screen_open(); }

private:
    win_game& window_;
};

namespace {

KS50::TScript* GameScript() {
    KS50::TWindowManager* windows = KS50::TWindowManager::Get();
    return windows != nullptr ? windows->GetScript() : nullptr;
}

// The window layer's answers to the board.
class window_links : public board_window_links {
public:
    KS50::TWindow* game_window_find() override {
        KS50::TWindow* found = game_window_under_root();
        return found != nullptr && found->IsKindOf(win_base_fx::ClassId()) ? found : nullptr;
    }
    void game_window_pause(KS50::TWindow* window, bool paused) override {
        if (window != nullptr && window->IsKindOf(win_base_fx::ClassId())) {
            static_cast<win_base_fx*>(window)->pause_set(paused);
        }
    }
    float game_window_frame_time(KS50::TWindow* window) override {
        if (window != nullptr && window->IsKindOf(win_base_fx::ClassId())) {
            return static_cast<win_base_fx*>(window)->frame_time();
        }
        return board_window_links::game_window_frame_time(window);
    }
    std::unique_ptr<board_tooltip> tooltip_make(ent_container& layer,
                                                KS50::TScript& script) override {
        return board_tooltip_make(layer, script);
    }
    bool menu_bar_exists() override { return debug_tools().menu_bar != nullptr; }
    void menu_add(const TString& title, std::unique_ptr<menu_callback> callback) override {
        if (menu_ent* bar = debug_tools().menu_bar.get()) {
            bar->menu_add(title, std::move(callback));
        }
    }
    void menu_remove(const TString& title) override {
        if (menu_ent* bar = debug_tools().menu_bar.get()) {
            bar->menu_remove(title);
        }
    }
    void debug_menus_create(KS50::TScript& script) override {
        menu_ent* bar = debug_tools().menu_bar.get();
        if (bar == nullptr) {
            return;
        }
        build_utils_menu(*bar);
        macros_ = std::make_unique<macro_holder>(script, *bar);
    }
    void macros_menu_build(const TString& scene) override {
        if (macros_ != nullptr) {
            macros_->build_macros_menu(scene);
        }
    }
    void debug_menus_remove() override {
        macros_.reset();  // removes "Macros"
        menu_remove(kUtilsMenuTitle);
    }
    void menu_bar_attach(ent_container& layer) override {
        if (menu_ent* bar = debug_tools().menu_bar.get()) {
            bar->attach(layer);
        }
    }
    bool video_playing() override { return app_layer().is_video_playing; }
    bool debug_key_down(int key_code) override {
        key_state& keys = key_state::get();
        // Asked at the game's own level: while the console is open it has raised the level,
        // and what is typed there must not reach the game as shortcuts.
        return (keys.last_flags() & kShortcutFlags) != 0 && keys.key_take(key_code, kGameKeyLevel);
    }

private:
    std::unique_ptr<macro_holder> macros_;
};

}  // namespace

void win_game_links_install() {
    static window_links links;
    board_window_links::set(&links);
}

win_game::win_game() {
    // The game screen paints all of its window (black where neither a scene nor a bar shows):
    // covering the screen, it hides the main menu below, which is then not drawn at all. In a
    // software rasterizer the menu's picture, film and buttons cost as much as the game's own
    // frame.
    SetFlags(GetFlags() | KS50::kWindowOpaque);
    if (KS50::TWindowManager* windows = KS50::TWindowManager::Get()) {
        if (KS50::TModalWindow* top = windows->GetTopModal()) {
            top->SetFocusChild(this);
        }
    }
    register_globals();
}

void win_game::OnModalPopped() {
    win_base_fx::OnModalPopped();
    KS50::TWindowManager* windows = KS50::TWindowManager::Get();
    KS50::TWindow* root = windows != nullptr ? windows->GetRootWindow() : nullptr;
    if (auto* menu = find_child_as<win_main_menu>(root, kMenuWindow)) {
        menu->set_welcome_name();
    }
}

win_game::~win_game() {
    // Left by Main menu or a close, the leaving save took the time played already; this is the
    // time of a window gone another way.
    if (board_ != nullptr) {
        if (game_profiles* players = game_profiles_get()) {
            players->add_time_played();
        }
    }
    unregister_globals();
    // The board's Lua handles go here, while the window script still stands.
    board_.reset();
    if (quit_when_gone_) {
        if (KS50::TPlatformServices* platform = KS50::TPlatformServices::Get()) {
            platform->PostQuit(0);
        }
    }
}

TString win_game::first_scene() {
    const TString scene = KS50::TSettings::Get(kFirstSceneSetting, kDefaultFirstScene);
    return scene.IsEmpty() ? TString(kDefaultFirstScene) : scene;
}

win_game* win_game::under_root() {
    KS50::TWindow* found = game_window_under_root();
    return found != nullptr && found->IsKindOf(ClassId()) ? static_cast<win_game*>(found) : nullptr;
}

void win_game::register_globals() {
    KS50::TScript* script = GameScript();
    if (script == nullptr) {
        return;
    }
    globals_ = std::make_unique<win_game_globals>(*this);
    lua_State* state = script->GetState();
    KS50::PushMemberClosure(state, globals_.get(), &win_game_globals::close_game);
    KS50::SetGlobalRaw(state, kCloseGlobal);
    KS50::PushMemberClosure(state, globals_.get(), &win_game_globals::back_to_menu);
    KS50::SetGlobalRaw(state, kBackToMenuGlobal);
    KS50::PushMemberClosure(state, globals_.get(), &win_game_globals::save_retry);
    KS50::SetGlobalRaw(state, kSaveRetryGlobal);
    KS50::PushMemberClosure(state, globals_.get(), &win_game_globals::save_give_up);
    KS50::SetGlobalRaw(state, kSaveGiveUpGlobal);
    KS50::PushMemberClosure(state, globals_.get(), &win_game_globals::pause_game);
    KS50::SetGlobalRaw(state, kPauseGlobal);
}

void win_game::unregister_globals() {
    KS50::TScript* script = GameScript();
    if (script != nullptr && globals_ != nullptr) {
        lua_State* state = script->GetState();
        for (const char* name :
             {kCloseGlobal, kBackToMenuGlobal, kSaveRetryGlobal, kSaveGiveUpGlobal, kPauseGlobal}) {
            lua_pushnil(state);
            KS50::SetGlobalRaw(state, name);
        }
    }
    globals_.reset();
}

void win_game::after_post_children_init() {
    // The playthrough's time counts from here.
    if (score_system* score = game_score_system_get(); score != nullptr && score->play_clock) {
        score->play_clock->Stop();
        score->play_clock->Start();
    }
    board_ = std::make_unique<game_board>();
    board_->metrics_on = true;
    board_->ui_layer = &container_get();
    board_->setup("game", "lv");
    board_->first_level = first_scene();

    KS50::TScript* script = GameScript();
    const bool restart =
        script != nullptr &&
        KS50::ScriptInt(script->GetGlobalNumber("restart_gameplay"), 0, "restart_gameplay") != 0;
    if (restart) {
        if (game_profiles* players = game_profiles_get()) {
            players->reset_progress();
        }
        board_->pers.set_saved_flag(false);
        profiles::set_user_int("difficulty_chosen", 1);
    }
    board_->flags.random_sprites = profiles::get_user_int("finished", 0) == 1;
    profiles::set_user_int("playthrough_on", 1);

    TString scene = first_scene();
    bool load = false;
    if (debug_mode() && script != nullptr) {
        const TString chosen = script->GetGlobalString("scene_to_load");
        if (chosen.IsNotEmpty()) {
            scene = chosen;
            profiles::set_user_str("last_scene", chosen);
            load = true;
        }
    }
    if (restart) {
        scene = first_scene();
        load = true;
    }
    board_->start_session(scene, load, true, false);
    KS50::TSettings::Set("lh_context", profiles::get_user_str("lh_context", ""));
}

void win_game::Draw() {
    if (KS50::TRenderer* renderer = KS50::TRenderer::Get()) {
        renderer->ClearViewport(KS50::TColor(0.0f, 0.0f, 0.0f, 1.0f));
    }
    win_base_fx::Draw();
    if (board_ == nullptr || app_layer().is_video_playing) {
        return;
    }
    in_2d_section([this] {
        if (!paused()) {
            board_->update();
            after_board_step();
        }
        board_->pre_draw();
    });
}

void win_game::PostDraw() {
    win_base_fx::PostDraw();
    if (board_ != nullptr && !app_layer().is_video_playing) {
        in_2d_section([this] { board_->draw(); });
    }
    // The console and the menu bar are drawn by the debug overlay over every window.
    if (debug_mode() && debug_switches::get().pointer_overlay) {
        in_2d_section([] { pointer_overlay_draw(); });
    }
}

bool win_game::OnTaskAnimate() {
    win_base_fx::OnTaskAnimate();
    if (board_ == nullptr) {
        return true;
    }
    // A save started by quitting keeps running while the program is in the background, where
    // no frame is drawn.
    KS50::TPlatform* platform = KS50::TPlatform::Get();
    if (closing_ && platform != nullptr && !platform->IsForeground()) {
        board_->update();
        after_board_step();
    }
    // A movie a scene asked for starts here, outside the script that asked.
    board_->video.start_pending();
    return true;
}

bool win_game::OnMouseDown(const KS50::TPoint& point) {
    if (KS50::TGameState* state = KS50::TGameState::Get()) {
        state->SetIntValue("++SceneTotalClicks", 0);
    }
    return win_base_fx::OnMouseDown(point);
}

bool win_game::OnMessage(KS50::TMessage* message) {
    if (message == nullptr || message->GetKind() != kActivationKind) {
        return win_base_fx::OnMessage(message);
    }
    return pause_screen_open() || win_base_fx::OnMessage(message);
}

bool win_game::pause_screen_open() {
    if (app_layer().is_video_playing || closing_ || board_ == nullptr) {
        return false;
    }
    const int state = board_->last_requested_state();
    if (state != board::kStateGame && state != board::kStateBreak &&
        state != board::kStateDragging) {
        return false;
    }
    KS50::TWindowManager* windows = KS50::TWindowManager::Get();
    KS50::TWindow* root = windows != nullptr ? windows->GetRootWindow() : nullptr;
    if (root == nullptr || root->FindChild(kPauseWindow, -1) != nullptr) {
        return false;
    }
    auto* modal = new KS50::TModalWindow;
    windows->PushModal(modal);
    windows->CreateWindowsFromFile(modal, kPauseScript);
    return true;
}

void win_game::on_close_game() {
    // The pause screen's quit comes here without the entry's close: its save is the close's.
    KS50::TSystemEnd::CloseUnderWay();
    pause_set(false);
    if (started_ == leaving::quit || waiting_ == leaving::quit) {
        return;  // the first close's save runs or waits; it quits at its end
    }
    closing_ = true;
    if (started_ == leaving::menu) {
        // The menu's save is under way: it ends, the window goes, and then the program.
        quit_when_gone_ = true;
        return;
    }
    waiting_ = leaving::quit;
    after_board_step();
}

void win_game::on_back_to_menu() {
    if (started_ != leaving::none || waiting_ != leaving::none) {
        return;
    }
    closing_ = true;
    windows_over_close();
    waiting_ = leaving::menu;
    after_board_step();
}

void win_game::windows_over_close() {
    // Each of them (a scene's requester, the tutorial hint) pauses the board, and the menu's
    // save with it, until the player answers it. (A close unpauses the game window itself, and
    // the program ends with the windows.) Notices stay: they are kept on top.
    KS50::TWindowManager* windows = KS50::TWindowManager::Get();
    KS50::TModalWindow* own = GetModalParent();
    if (windows != nullptr && own != nullptr) {
        windows->PopModalsAbove(own);
    }
}

void win_game::after_board_step() {
    if (board_ == nullptr) {
        if (waiting_ == leaving::quit) {
            waiting_ = leaving::none;
            if (KS50::TPlatformServices* platform = KS50::TPlatformServices::Get()) {
                platform->PostQuit(0);
            }
        }
        return;
    }
    pers_manager& pers = board_->pers;
    if (pers.save_failed() && nobody_answers() != nullptr) {
        failed_save_at_system_end();
        return;
    }
    if (pers.save_failed()) {
        if (!failure_told_) {
            failure_told_ = true;
            // What the buttons lead to follows what the save was for, and the words say what
            // each answer does: Play on keeps the save for the next commit, leaving keeps the
            // progress saved before.
            const char* give_up = "save_failed_continue_label";
            const char* body = "refused_play_on_body";
            if (started_ == leaving::quit) {
                give_up = "save_failed_quit_label";
                body = "save_failed_quit_body";
            } else if (started_ == leaving::menu) {
                give_up = "save_failed_leave_label";
                body = "save_failed_leave_body";
            }
            notice_open(
                game_string("save_failed_title"),
                game_string(body,
                            pers.failure_reason().IsEmpty() ? TString("-") : pers.failure_reason()),
                {{"save_failed_retry_label", kSaveRetryGlobal}, {give_up, kSaveGiveUpGlobal}});
        }
        return;
    }
    // A load under way ends first (its scene entered), a save under way too: the leaving
    // save then keeps what the player had.
    if (waiting_ == leaving::none || pers.busy()) {
        return;
    }
    const leaving now = waiting_;
    waiting_ = leaving::none;
    started_ = now;
    // The time played goes into the leaving save's own commit, with the game it was played in:
    // a commit of its own after the save could be refused when nobody is left to tell.
    if (game_profiles* players = game_profiles_get()) {
        players->add_time_played_with_game();
    }
    if (score_system* score = game_score_system_get(); score != nullptr && score->play_clock) {
        score->play_clock->Stop();
    }
    if (now == leaving::quit) {
        board_->save_and_quit();
    } else {
        board_->save_and_return_to_menu();
    }
}

void win_game::failed_save_at_system_end() {
    if (failure_told_) {
        // Its notice, told before the system asked, is answered here.
        KS50::TWindowManager* windows = KS50::TWindowManager::Get();
        KS50::TWindow* root = windows != nullptr ? windows->GetRootWindow() : nullptr;
        KS50::TWindow* notice = root != nullptr ? root->FindChild(kNoticeWindow, -1) : nullptr;
        KS50::TModalWindow* modal = notice != nullptr ? notice->GetModalParent() : nullptr;
        if (windows != nullptr && modal != nullptr) {
            windows->PopModalWindow(modal->GetIdString());
        }
    }
    const TString reason = board_->pers.failure_reason();
    const char* why = nobody_answers();
    if (started_ == leaving::none) {
        game_log("pers", "%s: a refused save waits for the close's save", why);
    } else {
        game_log("pers", "%s: the close's save was refused (%s); the store stays as last committed",
                 why, reason.IsEmpty() ? "no reason given" : reason.CStr());
    }
    on_save_give_up();
}

void win_game::on_save_retry() {
    failure_told_ = false;
    if (board_ != nullptr) {
        board_->pers.retry_save();
    }
}

void win_game::on_save_give_up() {
    failure_told_ = false;
    if (board_ == nullptr) {
        return;
    }
    const bool leaves = started_ != leaving::none;
    if (leaves) {
        // The session ends unsaved: the hints, skips and time counted in it go with it, and the
        // game a restart resumes is the one saved before them.
        profiles::drop_with_game();
    }
    // Played on, what the player did is kept for the next commit.
    const unsigned before = refused_saves_reported();
    board_->pers.abandon_save(!leaves);
    if (!leaves) {
        // The save's work goes on at once (a level change; at the landing, the time played and
        // the end of the story). What of it the same disk refuses belongs to the moment the
        // player has just answered: played on with it, not told again over the next screen.
        const int joined = refused_saves_play_on_since(before);
        if (joined > 0) {
            game_log("pers", "%d refused saves of the same moment are played on with it", joined);
        }
    }
}

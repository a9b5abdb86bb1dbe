/*
 * Drives the title screen from set-up to teardown, and supplies the player that connects its music
 * to the process's music manager. The constructor publishes two Lua functions; `PostChildrenInit`
 * then reads the style, applies the hiding rules, starts the music and disables the buttons. From
 * there the work is done per tick and per frame: `OnTaskAnimate` swaps the background videos and
 * steps the music, while `Draw` watches the front video and enables the buttons when it has ended.
 * `music_context_` links the music's start to its stop in the destructor, with 0 meaning that
 * there is nothing to stop.
 */
#include "game/windows/win_main_menu.h"

#include <lua.hpp>

#include "core/files/file_index.h"
#include "core/script/lua_bind.h"
#include "core/script/lua_bindable.h"
#include "core/script/script.h"
#include "core/settings/settings_flag.h"
#include "core/window/message.h"
#include "core/window/platform_services.h"
#include "core/window/screen.h"
#include "core/window/text_control.h"
#include "core/window/window_manager.h"
#include "core/window/window_script.h"
#include "core/window/window_style.h"
#include "game/flow/game_options.h"
#include "game/flow/game_profiles.h"
#include "game/flow/music_manager.h"
#include "game/model/debug_mode.h"
#include "game/model/game_string.h"
#include "game/windows/section_2d.h"
#include "game/windows/win_theora_plus.h"
#include "game/windows/win_users.h"
#include "platform/platform.h"

using KS50::TString;

namespace {

constexpr const char* kCreateFirstUser = "create_first_user";
constexpr const char* kSetWelcomeName = "set_welcome_name";
constexpr const char* kXsellFile = "xsell/xsell.xml";
constexpr const char* kUpsellFile = "upsell/upsell.xml";
constexpr const char* kXsellButton = "main_menu_xsell";
constexpr const char* kUpsellButton = "main_menu_upsell";
constexpr const char* kCollectorsButton = "main_menu_collectors";
// Hidden in builds that offer no collector's content.
constexpr const char* kCollectorsOnly[] = {"main_menu_collectors_exclusive", kCollectorsButton,
                                           "main_menu_hiscores"};
constexpr int kActivationKind = 1000;
// The button picture adds its light to what lies under it.
constexpr int kAdditiveBlend = 2;

// The one slot behind `menu_music::get` and `set`. It is returned by reference so that `set` can
// assign to it, and holds null until a player is installed.
menu_music*& MenuMusic() {
    static menu_music* music = nullptr;
    return music;
}

// Null when there is no window manager; the callers test for it and then leave Lua alone.
KS50::TScript* WindowScript() {
    KS50::TWindowManager* windows = KS50::TWindowManager::Get();
    return windows != nullptr ? windows->GetScript() : nullptr;
}

// Outside debug mode the Lua global `collector` has no effect, whatever its value.
bool IsCollectorsEdition() {
    KS50::TScript* script = WindowScript();
    return debug_mode() && script != nullptr && script->GetGlobalNumber("collector") == 1;
}

}  // namespace

menu_music* menu_music::get() {
    return MenuMusic();
}

void menu_music::set(menu_music* music) {
    MenuMusic() = music;
}

// Returns 0 without a music manager. If the song fails to load (index 0), nothing is queued, but
// the context exists and its number is still returned, so the caller must still stop it.
int menu_music_player::start(const TString& song) {
    music_manager* music = music_manager::get();
    if (music == nullptr) {
        return 0;
    }
    const int context = music->create_context();
    // The calls below take no context number, so the new context has to be the selected one before
    // they run.
    music->select_context(context);
    // The song's own length: the program plays it, then starts it again.
    const int index = music->load(song, 0);
    if (index != 0) {
        music->program_add_song(index);
        music->play(0, false);
    }
    context_ = context;
    return context;
}

void menu_music_player::stop(int context) {
    if (music_manager* music = music_manager::get()) {
        music->delete_context(context);
    }
    // Stopping an older context must not end the stepping of a newer one: if 5 was started before
    // 4 is stopped, `context_` stays 5.
    if (context == context_) {
        context_ = 0;
    }
}

void menu_music_player::update() {
    music_manager* music = music_manager::get();
    // The test for 0 keeps a player that has started nothing from matching a `current_id` of 0.
    if (music != nullptr && context_ != 0 && music->current_id == context_) {
        music->update();
    }
}

void menu_music_player::install() {
    // The static object lasts until the process ends, so the unowned pointer handed to `set` stays
    // valid, and a second call installs the same player.
    static menu_music_player player;
    menu_music::set(&player);
}

// The Lua globals call the menu through this bindable stand-in, so a closure that outlives
// the menu raises instead of reaching a deleted window.
class win_main_menu_globals : public KS50::TLuaBindable {
public:
    explicit win_main_menu_globals(win_main_menu& menu) : menu_(menu) {}
    TString create_first_user(TString name) { return menu_.create_first_user(name); }
    void set_welcome_name() { menu_.set_welcome_name(); }

private:
    win_main_menu& menu_;
};

win_main_menu::win_main_menu() : globals_(std::make_unique<win_main_menu_globals>(*this)) {
    if (KS50::TScript* script = WindowScript()) {
        lua_State* state = script->GetState();
        KS50::PushMemberClosure(state, globals_.get(), &win_main_menu_globals::create_first_user);
        KS50::SetGlobalRaw(state, kCreateFirstUser);
        KS50::PushMemberClosure(state, globals_.get(), &win_main_menu_globals::set_welcome_name);
        KS50::SetGlobalRaw(state, kSetWelcomeName);
    }
}

win_main_menu::~win_main_menu() {
    if (KS50::TScript* script = WindowScript()) {
        lua_State* state = script->GetState();
        for (const char* name : {kCreateFirstUser, kSetWelcomeName}) {
            lua_pushnil(state);
            KS50::SetGlobalRaw(state, name);
        }
    }
    globals_.reset();
    if (menu_music* music = menu_music::get(); music != nullptr && music_context_ != 0) {
        music->stop(music_context_);
    }
}

void win_main_menu::PostChildrenInit(KS50::TWindowStyle& style) {
    win_base_fx::PostChildrenInit(style);
    if (!KS50::FileExists(kXsellFile)) {
        show_child(kXsellButton, false);
    }
    if (!KS50::FileExists(kUpsellFile)) {
        show_child(kUpsellButton, false);
    }
    if (KS50::TPlatform* platform = KS50::TPlatform::Get()) {
        platform->ShowCursor(true);
    }
    KS50::TWindowManager* windows = KS50::TWindowManager::Get();
    KS50::TWindow* root = windows != nullptr ? windows->GetRootWindow() : nullptr;
    // The class test makes the downcast below valid; a root window of another kind is left as it
    // is.
    if (root != nullptr && root->IsKindOf(KS50::TScreen::ClassId())) {
        static_cast<KS50::TScreen*>(root)->SetClearAlways(true);
    }
    set_welcome_name();

    buttons_base_.load_image(style.GetString("buttons_base_img", ""));
    buttons_base_.pos_set(static_cast<float>(style.GetNumber("buttons_base_x", 0)),
                          static_cast<float>(style.GetNumber("buttons_base_y", 0)));
    buttons_base_.blend_mode_set(kAdditiveBlend);

    logo_.load_frames(style.GetString("logo_anim_path", ""), style.GetString("logo_anim_ext", ""));
    logo_x_ = static_cast<float>(style.GetNumber("logo_anim_x", 0));
    logo_y_ = static_cast<float>(style.GetNumber("logo_anim_y", 0));
    logo_.loop = true;
    logo_.speed_set(static_cast<float>(style.GetNumber("logo_anim_speed", 0)));
    logo_.play_set(true);

    // The names are just stored here. With no background video yet, the first `OnTaskAnimate`
    // creates one, and `next_is_first_` makes it play `video_1`.
    first_video_ = style.GetString("video_1", "");
    second_video_ = style.GetString("video_2", "");
    next_is_first_ = true;

    if (KS50::settings_flag("dawnsight") || game_profiles::is_pre_release()) {
        for (const char* name : kCollectorsOnly) {
            show_child(name, false);
        }
    }
    if (menu_music* music = menu_music::get()) {
        music_context_ = music->start(kSong);
    }
    // `Draw` lifts this once the front video has ended.
    buttons_enable(false);
}

void win_main_menu::buttons_enable(bool on) {
    for (const char* name : kButtons) {
        enable_child(name, on);
    }
}

// Runs at set-up, from Lua and after each attempt to create a player, so it must stand being
// repeated. The welcome text may be absent from the layout; the collector's button rule still
// applies then.
void win_main_menu::set_welcome_name() {
    KS50::TText* line = find_child_as<KS50::TText>(kWelcome);
    // A player is greeted only by a name: nobody current is nobody to welcome.
    if (profiles::num_users() > 0 && profiles::current_user_name().IsNotEmpty()) {
        if (line != nullptr) {
            // A player who has never started a game is not welcomed back.
            const bool played = profiles::get_user_int("playthrough_on", 0) != 0 ||
                                profiles::get_user_int("finished", 0) != 0;
            line->SetText(game_string(played ? "main_menu_welcome_user" : "main_menu_welcome_new",
                                      profiles::current_user_name()));
        }
        if (IsCollectorsEdition()) {
            show_child(kCollectorsButton, false);
        }
    } else if (line != nullptr) {
        line->SetText(game_string("main_menu_welcome"));
    }
}

TString win_main_menu::create_first_user(const TString& name) {
    bool added = false;
    // `added` decides the outcome, not the text. The welcome line is redone either way, but the
    // options take the player's name only after a success, and the empty string returned then
    // tells the script that no reason for refusal exists.
    const TString refused = first_player_.add(name, added);
    set_welcome_name();
    if (!added) {
        return refused;
    }
    game_options::get().player_name = profiles::current_user_name();
    return TString();
}

void win_main_menu::Draw() {
    win_base_fx::Draw();
    // The front video is a child of the menu's parent, and is looked up afresh each frame rather
    // than kept, so its removal leaves no stale pointer. While an ended one is still found, the
    // buttons are enabled again on each frame, which overrides a `buttons_enable(false)` made
    // elsewhere. If none is found, the buttons stay as they are.
    auto* front = find_child_as<win_theora_plus>(GetParent(), kFrontVideo);
    if (front != nullptr && front->IsMovieEnded()) {
        buttons_enable(true);
    }
}

void win_main_menu::PostDraw() {
    win_base_fx::PostDraw();
    in_2d_section([this] {
        // The picture is drawn first, so the logo covers it where they overlap.
        buttons_base_.draw();
        logo_.draw_at(logo_x_, logo_y_);
    });
}

// Say `video_1` is playing in `back_video_`. When it ends with a last frame it moves to
// `ended_video_`, and `video_2` is created and opened in the same tick. On a later tick, once
// `video_2` has a frame ready, `video_1` is destroyed. When `video_2` ends, the two change places.
bool win_main_menu::OnTaskAnimate() {
    win_base_fx::OnTaskAnimate();
    // Takes the pointer by reference so that the member passed in is cleared too. The window
    // leaves the menu's children before the manager is asked to destroy it.
    auto destroy = [this](win_theora_plus*& video) {
        OrphanChild(video);
        if (KS50::TWindowManager* windows = KS50::TWindowManager::Get()) {
            windows->SafeDestroyWindow(video);
        }
        video = nullptr;
    };
    // This runs before the swap below. A successor that has already ended therefore releases the
    // old bridge first, and can then become the bridge itself.
    if (ended_video_ != nullptr &&
        (back_video_ == nullptr || back_video_->IsFrameReady() || back_video_->IsMovieEnded())) {
        destroy(ended_video_);
    }
    if (back_video_ == nullptr || back_video_->IsMovieEnded()) {
        if (back_video_ != nullptr) {
            // Without a frame to bridge the wait for the next video's first, it goes now.
            if (ended_video_ == nullptr && back_video_->HasLastFrame()) {
                ended_video_ = back_video_;
            } else {
                destroy(back_video_);
            }
        }
        back_video_ = new win_theora_plus;
        // Without the kept frame, `HasLastFrame` below would have nothing to offer when this video
        // ends, and the change to the next could not be covered.
        back_video_->KeepLastFrame(true);
        back_video_->SetName(kBackVideo);
        // The menu keeps it: a script's name never reaches it.
        back_video_->SetPartOf(this, KS50::TPart::kOwn);
        AdoptChild(back_video_, true);
        back_video_->SetPosition(0, 0);
        int width = 0;
        int height = 0;
        KS50::TPlatformServices::GetDisplaySize(width, height);
        back_video_->SetSize(width, height);
        // The new video goes beneath the ended one, whose last frame hides it until its own first
        // frame is ready.
        back_video_->Reorder(0);
        back_video_name_ = next_is_first_ ? first_video_ : second_video_;
        back_video_->video_open(back_video_name_, true);
        next_is_first_ = !next_is_first_;
    }
    if (menu_music* music = menu_music::get()) {
        music->update();
    }
    return true;
}

bool win_main_menu::OnMessage(KS50::TMessage* message) {
    if (message != nullptr && message->GetKind() == kActivationKind) {
        pause_set(message->GetName() != "activate");
        return true;
    }
    // Messages of other kinds, and a null message, are left to the base class.
    return win_base_fx::OnMessage(message);
}

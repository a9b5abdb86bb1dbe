/*
 * Plays a movie with an optional timeline drawn over it and closes the surrounding modal window
 * when they are done. Playing by name builds the window from a script, opens the movie and then
 * loads the timeline. From there the animation tick watches for the end, while drawing is what
 * moves the timeline on. File-level counters shared by all these windows decide when the video
 * flag drops and when the Lua skip function comes and goes.
 */
#include "game/windows/win_theora_plus.h"

#include <lua.hpp>

#include "core/files/file_index.h"
#include "core/render/renderer.h"
#include "core/script/lua_bind.h"
#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "core/thread/anim_task.h"
#include "core/window/modal_window.h"
#include "core/window/window_manager.h"
#include "core/window/window_script.h"
#include "core/window/window_style.h"
#include "game/model/game_log.h"
#include "game/model/math_functions.h"
#include "game/windows/app_layer.h"
#include "game/windows/section_2d.h"

using KS50::TString;

namespace {

constexpr const char* kVideoFolder = "videos/";
constexpr const char* kSkipGlobal = "skip_video";
constexpr const char* kSkipAnimations = "skip_animations";

// Windows alive, and those of them that raised the video flag: the flag stays up while any
// of them stands, so the menu's background videos (made without `Init`) never lower it under
// a cut-scene.
int gLiveWindows = 0;
// With two initialised windows this is 2; the end of the first leaves 1 and the flag up, and the
// end of the second lowers it.
int gRaisedFlags = 0;

// The maker is created on first use and is empty until one is set. The reference lets the setter
// replace it in place.
video_timeline_maker& TimelineMaker() {
    static video_timeline_maker maker;
    return maker;
}

KS50::TScript* WindowScript() {
    KS50::TWindowManager* windows = KS50::TWindowManager::Get();
    return windows != nullptr ? windows->GetScript() : nullptr;
}

// Video names come from scripts and the board: they name files below "videos/" and nothing
// else.
bool IsVideoName(const TString& name) {
    // "intro" and "acts/intro" pass; an empty name, "/intro", "../intro" and "c:intro" do not. Any
    // ".." is refused, even inside a word, as in "a..b".
    const std::string text = name.CStr();
    return !text.empty() && text[0] != '/' && text.find("..") == std::string::npos &&
           text.find('\\') == std::string::npos && text.find(':') == std::string::npos;
}

}  // namespace

win_theora_plus::win_theora_plus() {
    // The first window alive installs the Lua function and the last one to go sets it to nil, so
    // overlapping windows share one global.
    if (gLiveWindows++ == 0) {
        if (KS50::TScript* script = WindowScript()) {
            lua_State* state = script->GetState();
            KS50::PushFunctionClosure(state, &win_theora_plus::skip_video);
            KS50::SetGlobalRaw(state, kSkipGlobal);
        }
    }
}

win_theora_plus::~win_theora_plus() {
    timeline_.reset();
    // Only a window that went through `Init` gives back a count, so the counter stays in step with
    // the windows that raised it.
    if (raised_flag_ && --gRaisedFlags == 0) {
        app_layer().is_video_playing = false;
    }
    if (--gLiveWindows == 0) {
        if (KS50::TScript* script = WindowScript()) {
            lua_State* state = script->GetState();
            lua_pushnil(state);
            KS50::SetGlobalRaw(state, kSkipGlobal);
        }
    }
}

void win_theora_plus::Init(KS50::TWindowStyle& style) {
    KS50::TVideoWindow::Init(style);
    StartAnimation(style.GetInt("refresh_time", kDefaultRefreshTime),
                   KS50::TAnimTask::kModeFromNow);
    loop_ = style.GetBool("loop", false);
    video_file_ = style.GetString("video_file", "");
    // A second `Init` on the same window must not count twice: the destructor takes off only one,
    // and the flag would then stay up.
    if (!raised_flag_) {
        raised_flag_ = true;
        ++gRaisedFlags;
    }
    app_layer().is_video_playing = true;
}

void win_theora_plus::PostChildrenInit(KS50::TWindowStyle& style) {
    KS50::TWindow::PostChildrenInit(style);
    if (video_file_.IsNotEmpty()) {
        video_open(video_file_, true);
    }
}

void win_theora_plus::video_open(const TString& file, bool stretch) {
    // Kept even if the file is missing, since a looping movie is reopened from this field.
    video_file_ = file;
    playing_ = KS50::FileExists(file);
    if (playing_) {
        StartMovie(file, stretch);
    }
}

// Both the movie's end and the animation tick can lead here; `closed_` lets only the first call
// act. It is set even when no "theora" window is found, so the search is not repeated.
void win_theora_plus::video_close() {
    if (closed_) {
        return;
    }
    closed_ = true;
    // Only from inside the video's own modal window: a background video of a menu that ends
    // must not close a cut-scene playing over the menu.
    for (KS50::TWindow* up = GetModalParent(); up != nullptr; up = up->GetModalParent()) {
        if (up->GetName() == kModalName) {
            skip_video();
            return;
        }
    }
}

void win_theora_plus::timeline_load(const TString& file, const TString& table) {
    // The old timeline goes first, so every early return below leaves the window without one.
    timeline_.reset();
    KS50::TScript* script = WindowScript();
    if (script == nullptr || !KS50::FileExists(file) || !script->DoFile(file)) {
        return;
    }
    std::unique_ptr<KS50::TLuaTable> description = script->GetGlobalTable(table);
    // Calling an empty std::function throws, so the maker is tested before use.
    if (description != nullptr && TimelineMaker()) {
        timeline_ = TimelineMaker()(*description);
    }
}

bool win_theora_plus::OnTaskAnimate() {
    KS50::TVideoWindow::OnTaskAnimate();
    // A missing movie does not end the window while its timeline still has something to show. With
    // neither, this tick closes it and stops the timer.
    if (playing_ || (timeline_ != nullptr && !timeline_->finished())) {
        return true;
    }
    video_close();
    return false;
}

// Without looping, the end of the movie closes the window even if the timeline has not finished.
void win_theora_plus::OnMovieEnd() {
    if (loop_) {
        video_open(video_file_, true);
        return;
    }
    playing_ = false;
    video_close();
}

void win_theora_plus::Draw() {
    KS50::TVideoWindow::Draw();
    if (timeline_ == nullptr) {
        return;
    }
    in_2d_section([this] {
        // The timeline steps here and not in the tick, so it advances only when the window is
        // drawn; until it has finished, the tick keeps the window open.
        timeline_->update();
        timeline_->draw();
    });
}

KS50::TWindow* win_theora_plus::window_open_from_file(const TString& script, const TString& child,
                                                      KS50::TModalWindow** pushed) {
    KS50::TWindowManager* windows = KS50::TWindowManager::Get();
    if (windows == nullptr) {
        return nullptr;
    }
    auto* modal = new KS50::TModalWindow;
    windows->PushModal(modal);
    if (pushed != nullptr) {
        *pushed = modal;
    }
    // A file that failed took its modal window away with what it had made.
    return windows->CreateWindowsFromFile(modal, script) ? modal->FindChild(child, -1) : nullptr;
}

void win_theora_plus::play_video(const TString& name) {
    KS50::TScript* script = WindowScript();
    // Checked before anything is built, so with animations skipped no modal window is pushed.
    if (script == nullptr || script->GetGlobalNumber(kSkipAnimations) != 0) {
        return;
    }
    if (!IsVideoName(name)) {
        game_log("video", "Not a video name: %s", name.CStr());
        return;
    }
    KS50::TModalWindow* modal = nullptr;
    KS50::TWindow* found = window_open_from_file(kScript, kVideoChild, &modal);
    // The type is checked because the cast below is unchecked: the script could give the name
    // "video" to another kind of window.
    if (found == nullptr || !found->IsKindOf(ClassId())) {
        game_log("video", "%s makes no '%s' video window", kScript, kVideoChild);
        // Whatever the script made goes again with the modal window pushed for it.
        KS50::TWindowManager* windows = KS50::TWindowManager::Get();
        if (windows != nullptr && modal != nullptr) {
            windows->PopModalWindow(modal->GetIdString());
        }
        return;
    }
    auto* video = static_cast<win_theora_plus*>(found);
    // The name "intro" opens "videos/intro.ogv", then runs "videos/intro.lua" and reads its global
    // table "intro". Both happen in this one call, so a timeline can carry on when the movie is
    // missing.
    video->video_open(TString(kVideoFolder) + name + ".ogv", true);
    video->timeline_load(TString(kVideoFolder) + name + ".lua", name);
}

void win_theora_plus::skip_video() {
    if (KS50::TWindowManager* windows = KS50::TWindowManager::Get()) {
        windows->PopModalWindow(kModalName);
    }
}

void win_theora_plus::player_install() {
    play_video_player_set([](const TString& name) { play_video(name); });
}

void win_theora_plus::player_uninstall() {
    play_video_player_set(nullptr);
}

// Affects timelines loaded from now on; those already built stay as they are.
void win_theora_plus::timeline_maker_set(video_timeline_maker maker) {
    TimelineMaker() = std::move(maker);
}

video_timeline_maker sp_video_timeline::maker() {
    // The maker captures nothing, so it can be copied and kept for as long as needed; each call
    // builds a separate timeline owned by the caller.
    return [](KS50::TLuaTable& description) -> std::unique_ptr<video_timeline> {
        return std::make_unique<sp_video_timeline>(description);
    };
}

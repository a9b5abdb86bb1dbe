// What the start-up gives the game's windows, seen in a whole run on the program's own assets:
// the menu's song plays in a context of the game's music player, and the menu's cut-scene
// plays with its timeline of presentation tracks.
#include <gtest/gtest.h>

#include <string>

#include "core/script/script.h"
#include "core/settings/settings.h"
#include "core/window/modal_window.h"
#include "core/window/window_manager.h"
#include "game/flow/music_manager.h"
#include "game/windows/app_layer.h"
#include "game/windows/game_entry.h"
#include "game/windows/win_main_menu.h"
#include "game/windows/win_theora_plus.h"
#include "platform/framework_main.h"
#include "tests/platform/wiring/run_fixture.h"

namespace {

using StartedServices = wiring_test::FrameworkRun;

struct seen_services {
    bool menu_seen = false;
    std::string song;
    bool cut_scene_opened = false;
    int timeline_tracks = -1;
};
seen_services& Seen() {
    static seen_services seen;
    return seen;
}

// At the first frame with the menu: what plays, then the menu's cut-scene opened.
void DrawAndLook() {
    game_draw();
    KS50::TWindowManager* windows = KS50::TWindowManager::Get();
    KS50::TWindow* root = windows != nullptr ? windows->GetRootWindow() : nullptr;
    if (Seen().menu_seen || root == nullptr || root->FindChild("menu_window", -1) == nullptr) {
        return;
    }
    Seen().menu_seen = true;
    music_manager* music = music_manager::get();
    if (music != nullptr && music->current != nullptr && music->current->song(1) != nullptr) {
        Seen().song = music->current->song(1)->name.CStr();
    }
    app_layer().script->DoLuaString("play_video('cutscene')");
    KS50::TModalWindow* top = windows->GetTopModal();
    if (top == nullptr || top->GetName() != win_theora_plus::kModalName) {
        return;
    }
    Seen().cut_scene_opened = true;
    auto* video = static_cast<win_theora_plus*>(top->FindChild(win_theora_plus::kVideoChild, -1));
    auto* timeline = dynamic_cast<sp_video_timeline*>(video->timeline_get());
    if (timeline != nullptr) {
        Seen().timeline_tracks = static_cast<int>(timeline->timeline.tracks.size());
    }
}

TEST_F(StartedServices, TheMenuPlaysItsSongAndACutSceneItsTimeline) {
    Seen() = seen_services();
    EXPECT_EQ(
        KS50::FrameworkMain(nullptr, nullptr, "--multiple options=quitafterframe=4", 1, &game_init,
                            &game_on_event, &DrawAndLook, &game_update, &game_on_exit, false),
        0);
    KS50::TSettings::Clear();
    EXPECT_TRUE(Seen().menu_seen);
    EXPECT_EQ(Seen().song, win_main_menu::kSong);
    EXPECT_TRUE(Seen().cut_scene_opened);
    EXPECT_EQ(Seen().timeline_tracks, 1);  // the title card of videos/cutscene.lua
    // Both go with the program.
    EXPECT_EQ(menu_music::get(), nullptr);
}

}  // namespace

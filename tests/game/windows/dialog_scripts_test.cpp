// The demo game's dialog scripts (assets/windows/) build their windows with this types:
// each file opened as the game opens it, its main window of the right class, and the children
// the classes look for where the scripts put them.
#include <gtest/gtest.h>

#include <string>

#include "core/files/file_index.h"
#include "core/window/slider.h"
#include "core/window/text_control.h"
#include "game/flow/game_options.h"
#include "game/flow/profiles.h"
#include "game/windows/win_listbox.h"
#include "game/windows/win_options.h"
#include "game/windows/win_pause.h"
#include "game/windows/win_requester.h"
#include "game/windows/win_users.h"
#include "tests/core/prefs/temp_folder.h"
#include "tests/game/flow/profile_world.h"
#include "tests/game/windows/dialog_world.h"

namespace {

struct DialogScripts : ::testing::Test, dialog_test::DialogWorld {
    DialogScripts() {
        KS50::ClearFileIndex();
        KS50::TFileSystemRoots roots;
        roots.working = roots.assets = test_flow::assets_folder().c_str();
        roots.user = user.Path().c_str();
        KS50::SetFileSystemRoots(roots);
        KS50::IndexFolder(test_flow::assets_folder().c_str(), "");
    }
    ~DialogScripts() override {
        scripted.manager.Shutdown();
        game_options::get() = game_options();
        profiles::clear();
    }
    // The file read into a new modal window, as the menu and the board read them.
    KS50::TWindow* Read(const char* file, const char* window) {
        auto* modal = new KS50::TModalWindow;
        scripted.manager.PushModal(modal);
        scripted.manager.CreateWindowsFromFile(modal, file);
        return modal->FindChild(window, -1);
    }

    KS50::test::TTempFolder user;
};

TEST_F(DialogScripts, EachDialogBuildsItsWindowWithTheNamedChildren) {
    struct dialog_case {
        const char* file;
        const char* window;
        KS50::TWindowClassId kind;
        const char* children[5];
    };
    const dialog_case cases[] = {
        {"windows/users/users.lua",
         "users_window",
         win_users::ClassId(),
         {"listbox_heart", "listbox_button4", "users_new", "listbox_ok", "users_delete"}},
        {"windows/requester/name_req.lua",
         "name_req_window",
         win_req_edit::ClassId(),
         {"requester_title", "name_edit", "button1", "button2", nullptr}},
        {"windows/options/options.lua",
         "options_window",
         win_options::ClassId(),
         {"options_fullscreen", "options_mute", "options_custom_cursor", "sound_slide",
          "music_slide"}},
        {"windows/pause/pause.lua",
         "pause_window",
         win_pause::ClassId(),
         {"pause_resume", "pause_options", "pause_menu", "pause_quit", "requester_title"}},
        {"windows/game/game_req.lua",
         "game_req_window",
         win_requester::ClassId(),
         {"requester_title", "requester_body", "button1", nullptr, nullptr}},
        // The main menu's question before quitting, on the resizable frame.
        {"windows/requester/quit_verify.lua",
         "quit_verify_window",
         win_requester::ClassId(),
         {"requester_title", "quit_verify_yes", "quit_verify_no", "quit_verify_frame", nullptr}},
        {"windows/game/game_req_tutorial.lua",
         "game_req_tutorial_window",
         win_req_tutorial::ClassId(),
         {"requester_title", "requester_body", "button1", nullptr, nullptr}},
    };
    scripted.script->DoLuaString("gDialogTable = { title = 'A title', body = 'A body' }");
    for (const dialog_case& c : cases) {
        SCOPED_TRACE(c.file);
        KS50::TWindow* window = Read(c.file, c.window);
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->IsKindOf(c.kind));
        for (const char* child : c.children) {
            if (child != nullptr) {
                EXPECT_NE(window->FindChild(child, -1), nullptr) << child;
            }
        }
    }
    auto* options = static_cast<win_options*>(scripted.screen->FindChild("options_window", -1));
    EXPECT_TRUE(options->FindChild("sound_slide", -1)->IsKindOf(win_slide::ClassId()));
    auto* users = static_cast<win_users*>(scripted.screen->FindChild("users_window", -1));
    EXPECT_EQ(users->list()->row_count(), 5);
    auto* title = static_cast<KS50::TText*>(
        scripted.screen->FindChild("game_req_window", -1)->FindChild("requester_title", -1));
    EXPECT_STREQ(title->GetText().CStr(), "A title");
}

}  // namespace

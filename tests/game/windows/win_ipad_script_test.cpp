// The demo game's diary script (assets/windows/ipad/ipad.lua) builds the device with every child
// the diary looks for, and its buttons open and close the applications.
#include <gtest/gtest.h>

#include <string>

#include "core/files/file_index.h"
#include "core/window/modal_window.h"
#include "game/flow/game_vars.h"
#include "game/model/path_helper.h"
#include "game/windows/win_ipad.h"
#include "game/windows/win_ipad_app.h"
#include "tests/core/prefs/temp_folder.h"
#include "tests/game/flow/profile_world.h"
#include "tests/game/windows/dialog_world.h"

namespace {

struct DiaryScript : ::testing::Test, dialog_test::DialogWorld {
    DiaryScript() {
        KS50::ClearFileIndex();
        KS50::TFileSystemRoots roots;
        roots.working = roots.assets = test_flow::assets_folder().c_str();
        roots.user = user.Path().c_str();
        KS50::SetFileSystemRoots(roots);
        KS50::IndexFolder(test_flow::assets_folder().c_str(), "");
        path_helper::reset();
        game_vars::get().clear();
        // Applications whose classes this build lacks stand in as plain applications.
        for (const char* name : {"win_ipad_progress", "win_ipad_places"}) {
            bool known = false;
            for (const game_window_type& type : game_window_types()) {
                known = known || std::string(type.type_name) == name;
            }
            if (!known) {
                scripted.manager.RegisterWindowType(name, win_ipad_app::ClassId());
            }
        }
    }
    ~DiaryScript() override {
        scripted.manager.Shutdown();
        game_vars::get().clear();
    }

    KS50::test::TTempFolder user;
};

TEST_F(DiaryScript, TheDemoDiaryHasItsChildrenAndItsButtonsChooseTheApplications) {
    auto* modal = new KS50::TModalWindow;
    scripted.manager.PushModal(modal);
    scripted.manager.CreateWindowsFromFile(modal, win_ipad::kScriptFile);
    auto* diary = static_cast<win_ipad*>(modal->FindChild("ipad_window", -1));
    ASSERT_NE(diary, nullptr);
    ASSERT_TRUE(diary->IsKindOf(win_ipad::ClassId()));
    EXPECT_EQ(diary->buttons().size(), 3u);
    ASSERT_EQ(diary->apps().size(), 3u);
    EXPECT_NE(diary->overlay().texture, nullptr);
    EXPECT_NE(diary->icon().texture, nullptr);
    EXPECT_EQ(diary->button_magnet, 3);
    EXPECT_EQ(diary->app_height, 330);
    Lua("IpadChoose(2)");
    EXPECT_EQ(diary->selected_app(), 2);
    EXPECT_TRUE(diary->apps()[1]->HasFlags(KS50::kWindowVisible));
    Lua("IpadChoose(2)");  // its button again closes it
    EXPECT_EQ(diary->selected_app(), 0);
    EXPECT_FALSE(diary->apps()[1]->HasFlags(KS50::kWindowVisible));
    // Nothing of the glyphex puzzle known yet: its parts are hidden.
    EXPECT_FALSE(Shown(diary, "ipad_app3_f1"));
    EXPECT_FALSE(Shown(diary, "ipad_app3_last"));
}

}  // namespace

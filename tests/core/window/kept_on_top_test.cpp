// A notice kept on top as the window scripts meet it: scripts go on building in the window
// beneath it and, once it closes alone, in the windows its button opened; what a script does by
// a name the notice's windows share (a scene's own "notice" or "button1") or to the top window
// leaves the notice whole, and only its id closes it.
#include <gtest/gtest.h>

#include <string>

#include "core/window/clock.h"
#include "core/window/modal_window.h"
#include "core/window/window_manager.h"
#include "core/window/window_script.h"
#include "tests/core/window/script_world.h"

namespace KS50 {
namespace {

struct KeptOnTop : ::testing::Test, test::TScriptWorld {
    KeptOnTop() {
        assets.Write("notice.lua",
                     "Window{ name = 'notice_window', w = 300, h = 200,"
                     " Window{ name = 'button1', w = 150, h = 40 } }()\n");
    }
    // A modal window pushed as the program pushes one.
    TModalWindow* Push(const char* name) {
        auto* modal = new TModalWindow;
        modal->SetName(name);
        manager.PushModal(modal);
        return modal;
    }
    // A notice opened as the game opens one: kept on top, its window made from its file.
    TModalWindow* Notice() {
        auto* notice = new TModalWindow;
        notice->SetName("notice");
        notice->SetKeptOnTop(true);
        manager.PushModal(notice);
        manager.CreateWindowsFromFile(notice, "notice.lua");
        return notice;
    }
    // The modal window a window the script makes now lands in.
    TModalWindow* BuiltIn(const char* name) {
        script->DoLuaString(
            ("Window{ name = '" + std::string(name) + "', w = 5, h = 5 }()").c_str());
        TWindow* made = screen->FindChild(name, -1);
        return made != nullptr ? made->GetModalParent() : nullptr;
    }
};

TEST_F(KeptOnTop, ScriptsBuildBeneathANoticeAndInWhatItsButtonOpenedOnceItCloses) {
    TModalWindow* game = Push("game");
    TModalWindow* notice = Notice();
    ASSERT_NE(notice->FindChild("notice_window", 1), nullptr);
    EXPECT_EQ(BuiltIn("scene_popup"), game);

    // The notice's button ends the game: the credits and the summary open, then the notice
    // closes alone; the summary's script builds in the summary.
    manager.Update();
    Push("credits");
    TModalWindow* summary = Push("summary");
    manager.PopModalWindow(notice->GetIdString());
    ASSERT_EQ(manager.GetTopModal(), summary);
    EXPECT_EQ(BuiltIn("summary_line"), summary);
    EXPECT_FALSE(summary->GetClock()->IsPaused());
}

// The windows over the game close (a Main menu under a hint): the game's clock runs again, and
// beneath a notice that stays it waits.
TEST_F(KeptOnTop, TheWindowUncoveredRunsItsClockUnlessANoticeStaysOverIt) {
    TModalWindow* game = Push("game");
    Push("hint");
    ASSERT_TRUE(game->GetClock()->IsPaused());
    manager.PopModalsAbove(game);
    EXPECT_EQ(manager.GetTopModal(), game);
    EXPECT_FALSE(game->GetClock()->IsPaused());

    TModalWindow* notice = Notice();
    manager.Update();
    Push("hint");
    manager.PopModalsAbove(game);
    EXPECT_EQ(manager.GetTopModal(), notice);
    EXPECT_TRUE(game->GetClock()->IsPaused());
    EXPECT_FALSE(notice->GetClock()->IsPaused());
    EXPECT_EQ(BuiltIn("after_hint"), game);
}

// A scene's script acting by names the notice's windows share, or on the top window, while the
// notice waits: its own windows answer, the notice stays whole. Only its id closes it.
TEST_F(KeptOnTop, AScriptActingByTheNoticesNamesLeavesItToItsOwnButtons) {
    TModalWindow* game = Push("game");
    script->DoLuaString("Window{ name = 'notice', w = 5, h = 5 }() Window{ name = 'label' }()");
    TModalWindow* notice = Notice();
    manager.Update();
    TWindow* button = notice->FindChild("button1", -1);
    ASSERT_NE(button, nullptr);
    script->DoLuaString(
        "SetWindowVisible('button1', false) DestroyWindow('notice_window') DestroyWindow('button1')"
        " DestroyWindow('notice') PopModal('notice') ClearModalChildren()");
    manager.Update();
    ASSERT_EQ(manager.GetTopModal(), notice);
    EXPECT_EQ(notice->FindChild("button1", -1), button);
    EXPECT_TRUE(button->HasFlags(kWindowVisible));
    EXPECT_EQ(notice->GetParent(), game);
    // The scene's own windows went: the notice is the one child of that name left.
    EXPECT_EQ(game->FindChild("notice", 1), notice);
    EXPECT_EQ(game->FindChild("label", 1), nullptr);

    // Its own button closes it by the id its opener handed it.
    script->DoLuaString(("PopModal('" + std::string(notice->GetIdString().CStr()) + "')").c_str());
    EXPECT_EQ(manager.GetTopModal(), game);
    EXPECT_FALSE(game->GetClock()->IsPaused());
}

}  // namespace
}  // namespace KS50

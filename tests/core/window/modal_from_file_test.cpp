// A modal window the game opens and fills from a file: a file that fails (an error, a stop, a
// file that is missing) takes the window away again with what it put above it, and says so in
// the log, so that no empty or half-made window is left over the windows beneath to take their
// input. A file that runs, and the root screen, stay.
#include <gtest/gtest.h>

#include <string>

#include "core/window/modal_window.h"
#include "core/window/window_manager.h"
#include "core/window/window_script.h"
#include "tests/core/window/script_world.h"

namespace KS50 {
namespace {

struct TOpenedFile : test::TScriptWorld {
    // A modal window pushed as the game pushes one, filled from `file`; it answers whether
    // the file ran.
    bool Open(const char* name, const char* file, bool kept_on_top = false) {
        auto* modal = new TModalWindow;
        modal->SetName(name);
        modal->SetKeptOnTop(kept_on_top);
        manager.PushModal(modal);
        return manager.CreateWindowsFromFile(modal, file);
    }
};

TEST(ModalFromFile, AFileThatFailsTakesItsWindowAwayAndOneThatRunsStays) {
    const struct {
        const char* what;
        const char* text;  // the file's text; null: there is no file
        bool kept_on_top;
        bool runs;
    } cases[] = {
        {"a file that fails before it makes a window", "error('nothing made')", false, false},
        {"a file that fails half-way",
         "Window{ name = 'half', w = 10, h = 10 }()\nerror('half made')", false, false},
        {"a file that opens a dialog of its own, then fails",
         "PushModal('inner')\nWindow{ name = 'inner_window', w = 10, h = 10 }()\n"
         "error('inner made')",
         false, false},
        {"a notice kept on top whose file fails", "error('no notice')", true, false},
        {"a missing file", nullptr, false, false},
        {"a file that runs", "Window{ name = 'made', w = 10, h = 10 }()", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TOpenedFile world;
        auto* game = new TModalWindow;
        game->SetName("game");
        world.manager.PushModal(game);
        if (c.text != nullptr) {
            world.assets.Write("dialog.lua", c.text);
        }
        EXPECT_EQ(world.Open("dialog", "dialog.lua", c.kept_on_top), c.runs);
        world.manager.Update();
        if (c.runs) {
            ASSERT_NE(world.manager.GetTopModal(), game);
            EXPECT_EQ(world.manager.GetTopModal()->GetName(), TString("dialog"));
            EXPECT_EQ(world.log.Text().find("failed: the window opened for it is closed"),
                      std::string::npos);
        } else {
            EXPECT_EQ(world.manager.GetTopModal(), game);
            EXPECT_NE(
                world.log.Text().find("dialog.lua failed: the window opened for it is closed"),
                std::string::npos)
                << world.log.Text();
        }
    }
}

TEST(ModalFromFile, TheRootScreenStaysWhenItsFileFails) {
    TOpenedFile world;
    world.assets.Write("screen.lua", "error('no screen')");
    EXPECT_FALSE(world.manager.CreateWindowsFromFile(world.screen, "screen.lua"));
    EXPECT_EQ(world.manager.GetTopModal(), world.screen);
    EXPECT_EQ(world.log.Text().find("the window opened for it is closed"), std::string::npos);
}

}  // namespace
}  // namespace KS50

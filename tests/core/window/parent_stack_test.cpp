// The window script's parent stack when descriptions fail half-way and when windows on it are
// destroyed: whatever happened, the next description is adopted by a live window.
#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>

#include "core/window/window_manager.h"
#include "core/window/window_script.h"
#include "tests/core/window/script_world.h"

namespace KS50 {
namespace {

// Frees the windows condemned so far, as the next frame would.
int Flush(lua_State*) {
    TWindowManager::Get()->FlushPendingDestroys();
    return 0;
}

struct TStackFixture : test::TScriptWorld {
    TStackFixture() {
        lua_pushcfunction(script->GetMainState(), &Flush);
        lua_setfield(script->GetMainState(), LUA_GLOBALSINDEX, "Flush");
        assets.Write("dialogs/next.lua", "Window{ name = 'next', w = 20, h = 20 }()\n");
    }
    std::string Log() const { return log.Text(); }
};

TEST(ParentStack, AFailedOrDestroyedDescriptionNeverStaysTheParent) {
    const struct {
        const char* name;
        const char* script;
        const char* logged;  // a part of the error's log line, or null when nothing fails
    } cases[] = {
        {"a child raises",
         "Window{ name = 'a', function() error('child broke') end, Window{ name = 'never' } }()",
         "child broke"},
        {"a grandchild raises",
         "Window{ name = 'a', Window{ name = 'b', function() error('deep broke') end } }()",
         "deep broke"},
        {"an error caught inside, then one that is not",
         "Window{ name = 'a', function() pcall(error, 'caught') end,"
         "  Window{ name = 'b', function() error('second broke') end } }()",
         "second broke"},
        {"an unknown type raises in a child",
         "DoWindow({ typename = 'Nope', function() error('ghost broke') end })", "ghost broke"},
        {"the window destroyed inside its own description",
         "Window{ name = 'a', function() ClearModalChildren(); Flush() end,"
         "  Window{ name = 'b', w = 5, h = 5, function() RealSetFocus('x'); DoFitToChildren() end"
         "  } }()",
         nullptr},
        {"a failed description swapped away from",
         "pcall(function() Window{ name = 'a', function() error('swap broke') end }() end)\n"
         "SwapToModal('dialogs/next.lua')",
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TStackFixture dialogs;
        const int depth = dialogs.script->GetParentDepth();
        dialogs.script->DoLuaString(c.script);
        EXPECT_EQ(dialogs.script->GetParentDepth(), depth);
        EXPECT_EQ(dialogs.script->GetParentWindow(), dialogs.screen);
        if (c.logged != nullptr) {
            EXPECT_NE(dialogs.Log().find(c.logged), std::string::npos) << dialogs.Log();
        }
        // The failed windows go; the next description, and the calls on its parent, reach
        // only live windows.
        dialogs.script->DoLuaString(
            "ClearModalChildren(); Flush()\n"
            "Window{ name = 'after', w = 40, h = 40, Window{ name = 'x', w = 10, h = 10 },"
            "  function() RealSetFocus('x'); DoFitToChildren() end }()");
        EXPECT_EQ(dialogs.script->GetParentDepth(), depth);
        TWindow* after = dialogs.screen->FindChild("after", 1);
        ASSERT_NE(after, nullptr);
        EXPECT_NE(after->FindChild("x", 1), nullptr);
        EXPECT_EQ(dialogs.manager.GetFocus(), after->FindChild("x", 1));
    }
}

TEST(ParentStack, AWindowDestroyedLeavesTheStackWithTheWindowsBelowIt) {
    TStackFixture dialogs;
    TWindow* outer = new TWindow();
    TWindow* inner = new TWindow();
    dialogs.screen->AdoptChild(outer, false);
    outer->AdoptChild(inner, false);
    dialogs.script->PushParentWindow(outer);
    dialogs.script->PushParentWindow(inner);
    dialogs.screen->OrphanChild(outer);
    dialogs.manager.SafeDestroyWindow(outer);
    // Condemned, not yet freed: already no parent for anything.
    EXPECT_EQ(dialogs.script->GetParentWindow(), dialogs.screen);
    dialogs.manager.FlushPendingDestroys();
    EXPECT_EQ(dialogs.script->GetParentDepth(), 1);

    // Deleted outright, a window leaves the stack as well.
    TWindow* plain = new TWindow();
    dialogs.screen->AdoptChild(plain, false);
    dialogs.script->PushParentWindow(plain);
    dialogs.screen->OrphanChild(plain);
    delete plain;
    EXPECT_EQ(dialogs.script->GetParentWindow(), dialogs.screen);
}

}  // namespace
}  // namespace KS50

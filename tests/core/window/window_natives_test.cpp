// Window natives a script calls in ways they did not expect: through copies kept after their
// window died, with tables whose metamethods raise, and at the shared message metatable.
#include <gtest/gtest.h>

#include <string>

#include "core/window/text_control.h"
#include "core/window/window_manager.h"
#include "core/window/window_script.h"
#include "core/window/xsell_window.h"
#include "tests/core/window/script_world.h"

namespace KS50 {
namespace {

// Every Run on one fixture uses the same script, so globals live on between calls; a chunk that
// fails before setting r leaves the earlier value to be returned.
struct TNativesFixture : test::TScriptWorld {
    std::string Run(const std::string& lua) {
        script->DoLuaString(lua.c_str());
        return script->GetGlobalString("r").CStr();
    }

};

TEST(WindowNatives, CrossSellFunctionsKeptAfterThePageDiedRaise) {
    TNativesFixture dialogs;
    dialogs.assets.Write("xsell/xsell.xml", "<?xml version=\"1.0\"?>\n<xsell></xsell>\n");
    // The table kept is a global, so both functions stay reachable from a later chunk once the
    // page is gone.
    dialogs.Run(
        "XSellWindow{ name = 'page', w = 100, h = 100 }()\n"
        "local SetupXSell = SetupXSell\n"
        "kept = { SetupXSell, links = LaunchGameLink }\n"
        "SetupXSell()");
    TWindow* page = dialogs.screen->FindChild("page", 1);
    ASSERT_NE(page, nullptr);
    page->GetParent()->OrphanChild(page);
    dialogs.manager.SafeDestroyWindow(page);
    // The flush deletes the condemned page at once, without waiting for an update, so the calls
    // below meet a dead object.
    dialogs.manager.FlushPendingDestroys();
    EXPECT_EQ(dialogs.Run("local a, e1 = pcall(kept[1]); local b, e2 = pcall(kept.links, 1)\n"
                          "r = tostring(a) .. tostring(b) .. ' ' .. e1"),
              "falsefalse a native function was called after its object was destroyed");
}

TEST(WindowNatives, FontTablesThatRaiseReadAsTheDefaultFont) {
    const struct { const char* type; } cases[] = {{"Text"}, {"TextEdit"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        TNativesFixture dialogs;
        // Turned on first, so that a text edit leaving it off would show in the check further
        // down.
        dialogs.script->SetTranslateLabels(true);
        const int depth = dialogs.script->GetParentDepth();
        // The font table is empty, so an ordinary field read falls through to __index and raises.
        // r becomes 'made' only if that error does not escape the constructor and end the chunk.
        dialogs.Run(
            std::string("r = 'unset'\n") + c.type +
            "{ name = 'field', w = 80, h = 20, label = 'typed',"
            "  font = setmetatable({}, {__index = function() error('font broke') end}) }()\n"
            "r = 'made'");
        EXPECT_EQ(dialogs.script->GetGlobalString("r"), "made");
        // The parent depth must come back to its starting value even though an error was raised
        // midway.
        EXPECT_EQ(dialogs.script->GetParentDepth(), depth);
        TText* field = CastToText(dialogs.screen->FindChild("field", 1));
        ASSERT_NE(field, nullptr);
        EXPECT_STREQ(field->GetText().CStr(), "typed");
        // A text edit turns translation off for its own text only.
        EXPECT_TRUE(dialogs.script->GetTranslateLabels());
        EXPECT_NE(dialogs.log.Text().find("font broke"), std::string::npos);
    }
}

TEST(WindowNatives, TheMessageMetatableIsClosedToScripts) {
    TNativesFixture dialogs;
    // getmetatable gives the script false instead of the table, so indexing it for __gc raises and
    // the pcall yields false, while reading the message's own fields still works.
    EXPECT_EQ(dialogs.Run("local m = CreateNamedMessage(5, 'hello')\n"
                          "local ok = pcall(function() getmetatable(m).__gc = nil end)\n"
                          "r = tostring(getmetatable(m)) .. ' ' .. tostring(ok) .. ' ' .. m.name"
                          " .. ' ' .. m.type"),
              "false false hello 5");
}

}  // namespace
}  // namespace KS50

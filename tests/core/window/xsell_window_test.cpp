// The cross-sell page made from a description, filled from documents written by the test.
#include "core/window/xsell_window.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <memory>
#include <string>
#include <vector>

#include "core/script/script_faults.h"
#include "core/window/text_control.h"
#include "tests/core/script/log_capture.h"
#include "tests/core/script/scratch_assets.h"
#include "tests/core/window/fake_platform_services.h"
#include "tests/core/window/scripted_screen.h"

namespace KS50 {
namespace {

// Each label starts with a text of its own, so a text the page never set shows.
const std::string kLabel = "w = 600, h = 40, label = 'untouched'";

// The attributes are pasted in unescaped, so a test can leave some out; quotes inside them have to
// be written by the caller.
struct TGame {
    std::string attributes;  // written into the element as they are
};

class XSellPage {
public:
    XSellPage() = default;

    // A page at (x, y) with every child the page knows: texts, buttons at (100 * n, 50) of
    // 40 x 20, and the logos.
    TXSellWindow* Make(const std::string& extra = "", int x = 0, int y = 0) {
        // The extra fields are inserted right before the children, so a non-empty extra has to end
        // with a comma.
        std::string description = "XSellWindow{ name = 'page', x = " + std::to_string(x) +
                                  ", y = " + std::to_string(y) + ", w = 900, h = 600, " + extra;
        for (int n = 1; n <= 8; ++n) {
            description += "Text{ name = 'descrip" + std::to_string(n) + "', " + kLabel + " }, ";
            description += "Window{ name = 'xsellbutton" + std::to_string(n) +
                           "', x = " + std::to_string(100 * n) + ", y = 50, w = 40, h = 20 }, ";
        }
        description += "Text{ name = 'centertext1', " + kLabel +
                       " }, Text{ name = 'centertext2', " + kLabel +
                       " }, "
                       "Window{ name = 'sitelogo', x = 400, y = 500, w = 60, h = 30 }, "
                       "Window{ name = 'gamesite', x = 500, y = 500, w = 60, h = 30 } }()";
        script->DoLuaString(description.c_str());
        // The search takes the first match from the front of the screen's list, so after a second
        // Make it returns the newer page. If the script made no page, the result is null.
        return static_cast<TXSellWindow*>(screen->FindChild("page", 1));
    }
    void WriteDocument(const std::vector<TGame>& games, const std::string& extra,
                       const char* name = "xsell/xsell.xml") {
        std::string xml = "<?xml version=\"1.0\"?>\n<xsell>\n";
        for (const TGame& game : games) {
            xml += "  <gameinfo " + game.attributes + "/>\n";
        }
        // The extra elements go inside the root element, after the games.
        assets.Write(name, xml + extra + "</xsell>\n");
    }
    std::string Text(const char* name) {
        TWindow* window = screen->FindChild(name, -1);
        TText* label = CastToText(window);
        // A marker of its own keeps a missing or non-text window apart from a label whose text is
        // empty.
        return label != nullptr ? label->GetText().CStr() : "(none)";
    }
    bool Visible(const std::string& name) {
        TWindow* window = screen->FindChild(name.c_str(), -1);
        // Tests the window's own flag, not its parents'; a window that does not exist counts as
        // not visible.
        return window != nullptr && window->HasFlags(kWindowVisible);
    }
    void Run(const std::string& lua) { script->DoLuaString(lua.c_str()); }

    test::TLogCapture log;
    FakePlatformServices platform;
    test::TScratchAssets assets;
    test::TScriptedScreen dialogs;
    // References into dialogs, which must stay declared above them. The two pointers are bound by
    // reference, so they follow if dialogs changes them.
    TWindowManager& manager = dialogs.manager;
    TScreen*& screen = dialogs.screen;
    TWindowScript*& script = dialogs.script;
};

TGame Game(int n, const std::string& more = "") {
    const std::string number = std::to_string(n);
    return {"description=\"Game " + number + "\" linktext=\"Play " + number +
            "\" color=\"ff0000\" link=\"https://games.example/" + number + "\" " + more};
}

TEST(XSellWindow, ThreeGamesFillTheirSlotsAndHideTheOthers) {
    XSellPage page;
    // The document has to be on disk before SetupXSell runs, which is when the tests expect the
    // slots to be filled.
    page.WriteDocument({Game(1), Game(2), Game(3)},
                       "<sitelink link=\"https://site.example/\"/>\n"
                       "<centertext text1=\"Welcome\" text2=\"More games\"/>\n");
    TXSellWindow* xsell = page.Make();
    ASSERT_NE(xsell, nullptr);
    // The description names no config, so this path is the page's default.
    EXPECT_EQ(xsell->GetConfigFile(), "xsell/xsell.xml");
    page.Run("SetupXSell()");

    // The description is followed by a link whose anchor id is the name of the slot's button.
    EXPECT_EQ(page.Text("descrip1"),
              "Game 1 <u><font color=\"ff0000\"><a id='xsellbutton1'>Play 1</a></font></u>");
    EXPECT_EQ(page.Text("descrip3"),
              "Game 3 <u><font color=\"ff0000\"><a id='xsellbutton3'>Play 3</a></font></u>");
    for (int n = 1; n <= 8; ++n) {
        // A slot's label and button are shown or hidden together: 1 to 3 stay, 4 to 8 go.
        const bool used = n <= 3;
        EXPECT_EQ(page.Visible("descrip" + std::to_string(n)), used) << n;
        EXPECT_EQ(page.Visible("xsellbutton" + std::to_string(n)), used) << n;
    }
    // An unused slot is hidden but its label is not cleared.
    EXPECT_EQ(page.Text("descrip4"), "untouched");
    EXPECT_EQ(xsell->GetGameLink(3), "https://games.example/3");
    EXPECT_EQ(xsell->GetGameLink(4), "");
    EXPECT_EQ(xsell->GetSiteLink(), "https://site.example/");
    EXPECT_TRUE(page.Visible("gamesite"));
    EXPECT_EQ(page.Text("centertext1"), "Welcome");
    EXPECT_EQ(page.Text("centertext2"), "More games");
}

TEST(XSellWindow, LinkColoursOfAnyLengthButSixGetTheDefault) {
    XSellPage page;
    // The colours have 6, 5 and 7 characters, then none at all. The fifth game has a good colour
    // but no linktext.
    page.WriteDocument({{"description=\"a\" linktext=\"go\" color=\"abcdef\""},
                        {"description=\"b\" linktext=\"go\" color=\"abcde\""},
                        {"description=\"c\" linktext=\"go\" color=\"abcdef0\""},
                        {"description=\"d\" linktext=\"go\""},
                        {"description=\"e\" color=\"abcdef\""}},
                       "");
    page.Make();
    page.Run("SetupXSell()");
    // Four entries for the first four games; the fifth has no link and therefore no colour to look
    // for.
    const char* expected[] = {"abcdef", "003cff", "003cff", "003cff"};
    for (int n = 1; n <= 4; ++n) {
        const std::string text = page.Text(("descrip" + std::to_string(n)).c_str());
        EXPECT_NE(text.find(std::string("color=\"") + expected[n - 1] + "\""), std::string::npos)
            << text;
    }
    EXPECT_EQ(page.Text("descrip5"), "e");  // no link text: no link
}

TEST(XSellWindow, NineGamesFillEverySlotAndKeepSevenLinks) {
    XSellPage page;
    std::vector<TGame> games;
    for (int n = 1; n <= 9; ++n) {
        games.push_back(Game(n));
    }
    page.WriteDocument(games, "");
    TXSellWindow* xsell = page.Make();
    // Slot 8 is shown but its link is not kept, so the second launch opens nothing and one address
    // is expected below.
    page.Run("SetupXSell(); LaunchGameLink(7); LaunchGameLink(8)");
    for (int n = 1; n <= 8; ++n) {
        EXPECT_TRUE(page.Visible("descrip" + std::to_string(n))) << n;
        EXPECT_TRUE(page.Visible("xsellbutton" + std::to_string(n))) << n;
    }
    // Slot 8 holds the eighth game; the ninth finds no slot and does not overwrite it.
    EXPECT_NE(page.Text("descrip8").find("Game 8"), std::string::npos);
    EXPECT_EQ(xsell->GetGameLink(7), "https://games.example/7");
    ASSERT_EQ(page.platform.openedUrls.size(), 1u);
    EXPECT_EQ(page.platform.openedUrls[0], "https://games.example/7");
    EXPECT_FALSE(page.Visible("gamesite"));  // the document has no site link
}

TEST(XSellWindow, MissingDocumentsElementsAndAttributes) {
    struct TCase {
        const char* what;
        const char* xml;  // null: no file
        // The number of slots, counted from the first, that should still be visible after the
        // setup.
        int filled;
    } cases[] = {
        {"no document", nullptr, 0},
        {"not XML", "<xsell><gameinfo", 0},
        {"another root", "<other><gameinfo description=\"x\"/></other>", 0},
        {"bare game", "<xsell><gameinfo/></xsell>", 1},
    };
    for (const TCase& c : cases) {
        // A new page for each case, so nothing hidden or filled by one case carries over to the
        // next.
        XSellPage page;
        if (c.xml != nullptr) {
            page.assets.Write("xsell/xsell.xml", c.xml);
        }
        TXSellWindow* xsell = page.Make();
        page.Run("SetupXSell()");
        for (int n = 1; n <= 8; ++n) {
            EXPECT_EQ(page.Visible("descrip" + std::to_string(n)), n <= c.filled) << c.what;
            EXPECT_EQ(page.Visible("xsellbutton" + std::to_string(n)), n <= c.filled) << c.what;
        }
        // A game without attributes still takes its slot and sets the label to an empty text; with
        // no game the label keeps its own.
        EXPECT_EQ(page.Text("descrip1"), c.filled ? "" : "untouched") << c.what;
        EXPECT_EQ(xsell->GetGameLink(1), "") << c.what;
        // Without a document nothing says the site is gone; a document without a link does.
        EXPECT_EQ(page.Visible("gamesite"), c.filled == 0) << c.what;
        // The logos move to centre on their given positions whatever the document held.
        const TRect logo = page.screen->FindChild("sitelogo", -1)->GetRect();
        // Half the logo's size is taken off its given place: 400 - 60 / 2 = 370 here, and 500 - 30
        // / 2 = 485 for the top.
        EXPECT_EQ(logo.left, 370) << c.what;
        EXPECT_EQ(logo.top, 485) << c.what;
    }
}

TEST(XSellWindow, LaunchGameLinkOpensOnlyWebLinksItKeeps) {
    XSellPage page;
    page.WriteDocument(
        {Game(1), {"link=\"file:///etc/passwd\""}, {"link=\"HTTP://upper.example\""}},
        "<sitelink link=\"https://site.example/\"/>");
    page.Make();
    // Number 0 stands for the site link. The file link at 2 is refused and logged, while 3 passes
    // because the scheme's case does not matter. Slots 4 and 8 have no game and -1 is out of
    // range, so none of them opens anything.
    page.Run(
        "SetupXSell(); LaunchGameLink(0); LaunchGameLink(1); LaunchGameLink(2); "
        "LaunchGameLink(3); LaunchGameLink(4); LaunchGameLink(8); LaunchGameLink(-1)");
    const std::vector<TString> expected = {"https://site.example/", "https://games.example/1",
                                           "HTTP://upper.example"};
    // The order counts too: the addresses must appear as they were launched, the site first.
    EXPECT_EQ(page.platform.openedUrls, expected);
    EXPECT_NE(page.log.Text().find("link 2 is no web page: file:///etc/passwd"), std::string::npos)
        << page.log.Text();
}

TEST(XSellWindow, AutoExpandCentresButtonsOnTheirPlaceInTheParent) {
    XSellPage page;
    page.WriteDocument({Game(1)}, "");
    // The page is placed away from the origin, so a position worked out in screen coordinates
    // would differ from one in the parent's.
    TXSellWindow* xsell = page.Make("config = 'xsell/xsell.xml', autoexpand = true, ", 10, 20);
    ASSERT_NE(xsell, nullptr);
    EXPECT_TRUE(xsell->GetAutoExpand());
    page.Run("SetupXSell()");
    const TRect button = page.screen->FindChild("xsellbutton1", -1)->GetRect();
    // The button was given x = 100 and y = 50 with a size of 40 x 20: 100 - 20 = 80 and 50 - 10 =
    // 40. The page's own 10 and 20 do not enter.
    EXPECT_EQ(button.left, 80);
    EXPECT_EQ(button.top, 40);
    EXPECT_EQ(button.Width(), 40);
}

TEST(XSellWindow, TheGlobalsFollowTheNewestPageAndDieWithIt) {
    XSellPage page;
    page.WriteDocument({Game(1)}, "");
    TXSellWindow* first = page.Make();
    TXSellWindow* second = page.Make();
    ASSERT_NE(first, second);
    // The window leaves its parent before the manager takes it for destruction; Update then lets
    // the manager finish before the next check.
    auto destroy = [&page](TWindow* window) {
        window->GetParent()->OrphanChild(window);
        page.manager.SafeDestroyWindow(window);
        page.manager.Update();
    };
    // The types are joined in Lua and passed out through the global named kinds, which gives 'nil'
    // for a name no longer bound.
    auto bound = [&page]() {
        page.Run("kinds = type(SetupXSell) .. ',' .. type(LaunchGameLink)");
        return std::string(page.script->GetGlobalString("kinds").CStr());
    };
    // The older page goes first. Its end must not clear the globals, which by then belong to the
    // second page.
    destroy(first);
    EXPECT_EQ(bound(), "function,function");
    // The globals must not just exist but still work on the remaining page.
    page.Run("SetupXSell()");
    EXPECT_EQ(page.Text("descrip1").substr(0, 6), "Game 1");
    destroy(second);
    EXPECT_EQ(bound(), "nil,nil");
}

// A page made while its script's run is refused one block after another, each in turn: the
// page's own functions are made protected, so a refusal never raises past the page half made
// (which the leak check at exit would find), and the next page made in full has them.
TEST(XSellWindow, APageMadeAtTheLimitIsMadeWholeOrNotAtAll) {
    XSellPage page;
    page.WriteDocument({Game(1)}, "");
    // Round n refuses the nth block, so the failure moves through the making of the page. The page
    // has no children, which keeps the rounds short.
    for (unsigned long refused = 1; refused <= 120; ++refused) {
        RefuseScriptGrowthAt(refused);
        page.Run("XSellWindow{ name = 'refused', w = 10, h = 10 }()");
        // Disarmed before the search and the clean-up, so that the refusal can hit only the
        // script's run.
        RefuseScriptGrowthAt(0);
        // Either outcome is allowed. A page that was made is destroyed at once, so the next round
        // cannot find it under the same name.
        if (TWindow* made = page.screen->FindChild("refused", 1)) {
            made->GetParent()->OrphanChild(made);
            page.manager.SafeDestroyWindow(made);
            page.manager.Update();
        }
    }
    // After all the refusals, a full page made in the same state has to get working functions.
    page.Make();
    page.Run("SetupXSell()");
    EXPECT_EQ(page.Text("descrip1").substr(0, 6), "Game 1");
}

}  // namespace
}  // namespace KS50

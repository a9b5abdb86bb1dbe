// The help screen: one page shown at a time, turning stops at both ends, and every help screen
// opened counts one visit.
#include "game/windows/win_instructions.h"

#include <gtest/gtest.h>

#include <string>

#include "services/game_state/game_state.h"
#include "tests/game/windows/dialog_world.h"
#include "tests/services/support/running_platform.h"

namespace {

// The page names count from zero, so num_pages = 3 goes with page_0 to page_2. Shown() looks for
// the same three names, so a page added here has to be added there too.
constexpr const char* kHelp =
    "win_instructions{ name = 'help', w = 1024, h = 768, num_pages = 3,\n"
    "  Window{ name = 'page_0', w = 600, h = 400 },\n"
    "  Window{ name = 'page_1', w = 600, h = 400 },\n"
    "  Window{ name = 'page_2', w = 600, h = 400 } }()\n";

struct Instructions : ::testing::Test {
    // The pages shown, as their numbers: "0", "12", "" for none.
    std::string Shown() {
        // Collecting every visible page lets one comparison also prove the others hidden: page_1
        // left showing beside page_0 would give "01", not "0".
        std::string shown;
        for (char page : std::string("012")) {
            // Qualified because the fixture's own Shown() takes no arguments and hides nothing of
            // the world member.
            if (dialog_test::DialogWorld::Shown(help, (std::string("page_") + page).c_str())) {
                shown += page;
            }
        }
        return shown;
    }
    // The count is read as text, so tests compare it with "1" rather than 1.
    std::string Visits() { return KS50::TGameState::Get()->GetValue("HelpScreenVisits").CStr(); }

    // An application object first, for the game-state registry.
    KS50::test::TRunningPlatform running;
    // Declared after the application object, so it is destroyed before it.
    dialog_test::DialogWorld world;
    win_instructions* help = nullptr;
};

TEST_F(Instructions, ShowsOnePageAndStopsAtBothEnds) {
    help = world.Open<win_instructions>(kHelp, "help");
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->page_count(), 3);
    EXPECT_EQ(Shown(), "0");
    world.Lua("next_page()");
    EXPECT_EQ(Shown(), "1");
    world.Lua("next_page()");
    EXPECT_EQ(Shown(), "2");
    world.Lua("next_page()");  // past the last page
    EXPECT_EQ(Shown(), "2");
    EXPECT_EQ(help->current_page(), 2);
    world.Lua("previous_page() previous_page()");
    EXPECT_EQ(Shown(), "0");
    world.Lua("previous_page()");  // before the first
    EXPECT_EQ(Shown(), "0");
    EXPECT_EQ(help->current_page(), 0);
}

TEST_F(Instructions, EachHelpScreenCountsOneVisitAndClearsItsGlobals) {
    ASSERT_NE(KS50::TGameState::Get(), nullptr);
    help = world.Open<win_instructions>(kHelp, "help");
    EXPECT_EQ(Visits(), "1");
    // Ends on page 2, so the checks after reopening show that turning pages adds no visit and that
    // a new screen starts at page 0.
    world.Lua("next_page() next_page()");
    world.Close();
    EXPECT_EQ(world.Lua("result = (next_page == nil and previous_page == nil) and 1 or 0"), 1);
    help = world.Open<win_instructions>(kHelp, "help");
    EXPECT_EQ(Visits(), "2");
    EXPECT_EQ(Shown(), "0");
}

TEST_F(Instructions, WithoutPagesTurningDoesNothing) {
    help = world.Open<win_instructions>("win_instructions{ name = 'help', w = 10, h = 10 }()\n",
                                        "help");
    ASSERT_NE(help, nullptr);
    // Without limits the index would go 1, 0, -1; it has to end at 0.
    world.Lua("next_page() previous_page() previous_page()");
    EXPECT_EQ(help->current_page(), 0);
}

}  // namespace

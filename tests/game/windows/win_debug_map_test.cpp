// The developer's scene map: its scene rectangles read from the map file (a short "rect" line
// skipped and logged by its line number), and left presses passing on to the window beneath.
#include "game/windows/win_debug_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/input/event.h"
#include "game/model/debug_map_file.h"
#include "game/model/game_log.h"
#include "game/model/mouse_state.h"
#include "tests/game/windows/dialog_world.h"

namespace {

// Checks the line parser of the scene map on its own, then the window that loads its rectangles
// through it. The log sink gathers warnings in a vector, so a test can compare the exact lines
// written for skipped entries. The window tests write the map file first, because its rectangles
// are expected to be there once the window has been opened. A press is then sent through the
// window manager to see which of two overlapping siblings receives it.
struct map_log {
    map_log() {
        game_log_console_set(
            [this](const KS50::TString& line, int) { lines.emplace_back(line.CStr()); });
    }
    ~map_log() { game_log_console_set(nullptr); }
    std::vector<std::string> lines;
};

TEST(DebugMapFile, ReadsRectLinesAndSkipsShortOnes) {
    map_log log;
    const std::vector<debug_map_rect> rects = debug_map_parse(
        "# scenes of the house\r\n"
        "rect hall 10 20 110 120\r\n"
        "rect garden 5 6\n"
        "\n"
        "title house map\n"
        "rect cellar x7 -3 400 500 extra words\n"
        "rect\n"
        "rectangle attic 1 2 3 4\n");
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0].scene, "hall");
    EXPECT_EQ(rects[0].x1, 10);
    EXPECT_EQ(rects[0].y1, 20);
    EXPECT_EQ(rects[0].x2, 110);
    EXPECT_EQ(rects[0].y2, 120);
    EXPECT_EQ(rects[1].scene, "cellar");
    EXPECT_EQ(rects[1].x1, 0);  // no leading digits
    EXPECT_EQ(rects[1].y1, -3);
    EXPECT_EQ(rects[1].y2, 500);
    EXPECT_EQ(log.lines, (std::vector<std::string>{
                             "debug_map: Line 3: a rect needs a scene and four numbers",
                             "debug_map: Line 7: a rect needs a scene and four numbers"}));
}

TEST(DebugMapFile, NumbersBeyondTheRangeSaturate) {
    const std::vector<debug_map_rect> rects =
        debug_map_parse("rect far 99999999999999999999 -99999999999999999999 1 2");
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0].x1, 2147483647);
    // Written as a subtraction because 2147483648 does not fit an int, so negating that literal
    // would give a wider type.
    EXPECT_EQ(rects[0].y1, -2147483647 - 1);
}

// A window that records the presses it is offered and takes them.
class press_window : public KS50::TWindow {
public:
    bool OnMouseDown(const KS50::TPoint& point) override {
        presses.push_back(point);
        return true;
    }
    std::vector<KS50::TPoint> presses;
};

KS50::TEvent LeftPress(int x, int y) {
    KS50::TEvent event;
    event.kind = KS50::kEventLeftButtonDown;
    event.x = x;
    event.y = y;
    return event;
}

struct DebugMap : ::testing::Test, dialog_test::DialogWorld {
    // The mouse state is shared by the whole process, so it is reset on both sides of a test to
    // keep a button from staying down into the next one.
    DebugMap() { mouse_state::get().reset(); }
    ~DebugMap() override { mouse_state::get().reset(); }
    // As a member it is built after the bases and destroyed before them, so lines logged while the
    // dialog world is torn down no longer reach it.
    map_log log;
};

TEST_F(DebugMap, ReadsTheMapFileWhenItsChildrenExist) {
    assets.Write(win_debug_map::kMapFile, "rect hall 0 0 100 100\nrect garden 1\n");
    auto* map = Open<win_debug_map>("win_debug_map{ name = 'map', w = 1024, h = 768 }()\n", "map");
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->scene_rects().size(), 1u);
    EXPECT_EQ(map->scene_rects()[0].scene, "hall");
    EXPECT_EQ(
        log.lines,
        (std::vector<std::string>{"debug_map: Line 2: a rect needs a scene and four numbers"}));
}

TEST_F(DebugMap, ALeftPressReachesTheWindowBeneath) {
    assets.Write(win_debug_map::kMapFile, "");
    auto* map = Open<win_debug_map>(
        "win_debug_map{ name = 'map', x = 0, y = 0, w = 1024, h = 768 }()\n", "map");
    ASSERT_NE(map, nullptr);
    // Both windows must be children of the same parent, so that their order alone decides which
    // one is offered the press first.
    KS50::TWindow* modal = map->GetParent();
    auto* beneath = new press_window;
    beneath->SetPosition(100, 100);
    beneath->SetSize(200, 200);
    // The map over the window beneath: adopted last, it is the topmost.
    modal->OrphanChild(map);
    modal->AdoptChild(beneath, false);
    modal->AdoptChild(map, false);
    scripted.manager.HandleEvent(LeftPress(150, 120));
    ASSERT_EQ(beneath->presses.size(), 1u);
    // The press arrives in the window's own coordinates: (150, 120) less its position (100, 100)
    // is (50, 20).
    EXPECT_EQ(beneath->presses[0].x, 50);
    EXPECT_EQ(beneath->presses[0].y, 20);
    // The map recorded nothing of the press.
    EXPECT_FALSE(mouse_state::get().button_down(mouse_state::kLeft));
}

}  // namespace

#include <gtest/gtest.h>
#include <lua.hpp>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/script/script.h"
#include "core/window/window_manager.h"
#include "core/window/window_script.h"
#include "game/model/allow_click_counter.h"
#include "game/model/drag_controller.h"
#include "game/model/ent_container.h"
#include "game/model/entity.h"
#include "game/model/game_log.h"
#include "game/model/mouse_state.h"

namespace {

using lines = std::vector<std::string>;

void Place(ent_2d& e, float x, float y, int w, int h) {
    e.pos_set(x, y);
    e.size_set(w, h);
}

// A press at (x, y) held and moved 30 pixels right, a step after each, for a controller
// besides the fixture's own.
void HoldFrom(float x, float y, const std::function<void()>& step) {
    mouse_state& mouse = mouse_state::get();
    mouse.move(x, y);
    mouse.left_press(static_cast<int>(x), static_cast<int>(y));
    step();
    mouse.move(x + 30, y);
    step();
}

// A drag target or a dragged entity that writes every drag operation into a shared journal:
// "begin src 5,2" (the point relative to it), "end shelf item", "return src item 0 1"
// (accepted, elsewhere), "leave src item".
struct party : ent_2d {
    party(lines* journal_, const char* label, float x, float y, int size) : journal(journal_) {
        name = label;
        Place(*this, x, y, size, size);
    }
    ent_2d* drag_begin(float px, float py, float&, float&) override {
        Note("begin " + Name(this) + " " + std::to_string(static_cast<int>(px)) + "," +
             std::to_string(static_cast<int>(py)));
        return hand_out;
    }
    bool drag_end(ent_2d* dragged, float, float) override {
        Note("end " + Name(this) + " " + Name(dragged));
        if (on_drop) {
            on_drop();
        }
        return accept;
    }
    void drag_end_return(ent_2d* dragged, bool accepted, bool elsewhere) override {
        Note("return " + Name(this) + " " + Name(dragged) + " " + std::to_string(accepted) + " " +
             std::to_string(elsewhere));
    }
    void drag_leave(ent_2d* dragged) override { Note("leave " + Name(this) + " " + Name(dragged)); }
    void draw_at(float px, float py) override {
        Note("draw " + Name(this) + " " + std::to_string(static_cast<int>(px)) + "," +
             std::to_string(static_cast<int>(py)));
    }

    static std::string Name(const ent_2d* e) { return e != nullptr ? e->name.CStr() : "null"; }
    void Note(const std::string& line) { journal->push_back(line); }

    lines* journal;
    ent_2d* hand_out = nullptr;
    bool accept = false;
    std::function<void()> on_drop;
};

// A controller with a source "src" at (100, 100) that hands out "item", and a target "shelf"
// at (400, 100); each frame sets the pointer and the buttons and steps the controller.
struct Drag : ::testing::Test {
    Drag() {
        mouse_state::get().reset();
        src.hand_out = &item;
        drag.target_add(&src);
        drag.target_add(&shelf);
        // The click detector does not take a button held when it is made for a new press: one
        // frame with the buttons up first.
        Frame(0, 0, false);
    }
    ~Drag() override { mouse_state::get().reset(); }

    lines Frame(float x, float y, bool left, bool right = false) {
        journal.clear();
        mouse_state& mouse = mouse_state::get();
        mouse.move(x, y);
        if (left != mouse.button_down(mouse_state::kLeft)) {
            if (left) {
                mouse.left_press(static_cast<int>(x), static_cast<int>(y));
            } else {
                mouse.left_release();
            }
        }
        if (right != mouse.button_down(mouse_state::kRight)) {
            mouse.right_button(static_cast<int>(x), static_cast<int>(y), right);
        }
        drag.update();
        return journal;
    }
    // A click started at (105, 102): the pick-up happens at the release.
    void PickUpByClick() {
        Frame(105, 102, true);
        ASSERT_EQ(Frame(105, 102, false), lines{"begin src 5,2"});
    }
    // A press at the source's centre held and moved onto the shelf.
    void HoldOntoShelf() {
        Frame(100, 100, true);
        ASSERT_EQ(Frame(130, 100, true), lines{"begin src 0,0"});
        Frame(400, 100, true);
    }

    lines journal;
    party src{&journal, "src", 100, 100, 100};
    party shelf{&journal, "shelf", 400, 100, 100};
    party item{&journal, "item", 700, 700, 10};
    drag_controller drag;
};

TEST_F(Drag, PressMustMoveMoreThanTwelvePixelsOnOneAxis) {
    struct move_case {
        float dx, dy;
        bool begins;
    };
    const move_case cases[] = {{12, 0, false},   {13, 0, true},   {0, 12, false},  {0, 13, true},
                               {-12, 0, false},  {-13, 0, true},  {0, -12, false}, {0, -13, true},
                               {12, -12, false}, {12.5f, 0, true}};
    for (const move_case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy));
        drag_controller fresh;
        fresh.target_add(&src);
        mouse_state& mouse = mouse_state::get();
        mouse.reset();
        mouse.move(100, 100);
        mouse.left_press(100, 100);
        fresh.update();
        mouse.move(100 + c.dx, 100 + c.dy);
        journal.clear();
        fresh.update();
        EXPECT_EQ(journal, c.begins ? lines{"begin src 0,0"} : lines{});
        EXPECT_EQ(fresh.active_get(), c.begins);
    }
}

TEST_F(Drag, DraggedEntityFollowsThePointerOutOfHitTests) {
    HoldOntoShelf();
    EXPECT_TRUE(item.hit_block);
    EXPECT_FALSE(item.hit_test(700, 700));
    EXPECT_EQ(drag.dragged_get(), &item);
    journal.clear();
    drag.draw_dragged();
    EXPECT_EQ(journal, lines{"draw item 400,100"});
}

TEST_F(Drag, RightPressCancelsWithLeaveNotReturn) {
    for (bool by_click : {false, true}) {
        SCOPED_TRACE(by_click ? "click" : "hold");
        Frame(0, 0, false);
        if (by_click) {
            PickUpByClick();
        } else {
            HoldOntoShelf();
        }
        EXPECT_EQ(Frame(400, 100, by_click ? false : true, true), lines{"leave src item"});
        EXPECT_FALSE(item.hit_block);
        EXPECT_FALSE(drag.active_get());
        EXPECT_EQ(Frame(400, 100, false, false), lines{});
        EXPECT_EQ(Frame(400, 100, false, false), lines{});
    }
}

TEST_F(Drag, RefusedClickDropIsHandedOutAgainAtTheFirstStartPoint) {
    PickUpByClick();
    EXPECT_EQ(Frame(400, 100, false), lines{});
    EXPECT_EQ(Frame(400, 100, true), (lines{"end shelf item", "return src item 0 1"}));
    EXPECT_FALSE(item.hit_block);
    EXPECT_FALSE(drag.active_get());
    // Next frame the source is asked again at the point where the pick-up click ended.
    EXPECT_EQ(Frame(400, 100, false), lines{"begin src 5,2"});
    EXPECT_TRUE(item.hit_block);
    // Accepted this time: the gesture is over and nothing begins again.
    shelf.accept = true;
    EXPECT_EQ(Frame(400, 100, true), (lines{"end shelf item", "return src item 1 1"}));
    EXPECT_EQ(Frame(400, 100, false), lines{});
    EXPECT_EQ(Frame(400, 100, false), lines{});
    EXPECT_FALSE(item.hit_block);
}

TEST_F(Drag, RefusedHeldDropEndsTheDrag) {
    HoldOntoShelf();
    EXPECT_EQ(Frame(400, 100, false), (lines{"end shelf item", "return src item 0 1"}));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Frame(400, 100, false), lines{});
    }
    EXPECT_FALSE(drag.active_get());
    EXPECT_FALSE(drag.dragging_get());
    EXPECT_FALSE(item.hit_block);
}

TEST_F(Drag, DropOnTheSourceIsNotElsewhere) {
    Frame(100, 100, true);
    Frame(130, 100, true);
    EXPECT_EQ(Frame(120, 90, false), (lines{"end src item", "return src item 0 0"}));
    // Nowhere: no target asked, and still elsewhere.
    Frame(100, 100, true);
    Frame(130, 100, true);
    EXPECT_EQ(Frame(250, 400, false), lines{"return src item 0 1"});
}

TEST_F(Drag, CancelLeavesTheEntityHitTestableAndReportsOnce) {
    HoldOntoShelf();
    journal.clear();
    drag.drag_cancel();
    EXPECT_EQ(journal, lines{"return src item 0 0"});
    EXPECT_FALSE(item.hit_block);
    EXPECT_TRUE(item.hit_test(700, 700));
    EXPECT_EQ(drag.dragged_get(), &item);  // for the flow state that puts it back
    journal.clear();
    drag.drag_cancel();
    EXPECT_EQ(journal, lines{});
    EXPECT_EQ(Frame(400, 100, false), lines{});
    drag.draw_dragged();
    EXPECT_EQ(journal, lines{});

    // In the frame between a refused click drop and the pick-up again, a cancel only stops
    // the pick-up: the source has heard the outcome already.
    PickUpByClick();
    Frame(400, 100, true);
    journal.clear();
    drag.drag_cancel();
    EXPECT_EQ(journal, lines{});
    EXPECT_EQ(Frame(400, 100, false), lines{});
}

TEST_F(Drag, RefusedBeginAndNoSourceStartNothing) {
    src.hand_out = nullptr;
    Frame(100, 100, true);
    EXPECT_EQ(Frame(130, 100, true), lines{"begin src 0,0"});
    EXPECT_EQ(Frame(400, 100, false), lines{});
    EXPECT_FALSE(drag.active_get());
    // A click over no target begins nothing either.
    Frame(700, 400, true);
    EXPECT_EQ(Frame(700, 400, false), lines{});
    EXPECT_EQ(Frame(700, 400, false), lines{});
}

TEST_F(Drag, ForgottenEntitiesEndTheDragSilently) {
    // The dragged entity deleted mid-drag.
    auto doomed = std::make_unique<party>(&journal, "doomed", 700, 700, 10);
    src.hand_out = doomed.get();
    HoldOntoShelf();
    drag.entity_forget(doomed.get());
    doomed.reset();
    EXPECT_EQ(drag.dragged_get(), nullptr);
    EXPECT_FALSE(drag.active_get());
    journal.clear();
    drag.draw_dragged();
    drag.drag_cancel();
    EXPECT_EQ(journal, lines{});
    EXPECT_EQ(Frame(400, 100, false), lines{});

    // The source deleted mid-drag: it leaves the targets and the item is hit-testable again.
    auto source = std::make_unique<party>(&journal, "source", 100, 300, 100);
    source->hand_out = &item;
    drag_controller own;
    own.target_add(source.get());
    HoldFrom(100, 300, [&] { own.update(); });
    ASSERT_TRUE(item.hit_block);
    own.entity_forget(source.get());
    source.reset();
    EXPECT_FALSE(item.hit_block);
    EXPECT_TRUE(own.targets().empty());
    mouse_state::get().left_release();
    own.update();
    own.drag_cancel();
}

TEST_F(Drag, EntityDeletedByTheDropItselfIsNotReportedToTheSource) {
    // A script that uses the item up deletes it from inside the target's drop hook.
    auto used = std::make_unique<party>(&journal, "used", 700, 700, 10);
    src.hand_out = used.get();
    shelf.accept = true;
    shelf.on_drop = [&] {
        drag.entity_forget(used.get());
        used.reset();
    };
    HoldOntoShelf();
    EXPECT_EQ(Frame(400, 100, false), lines{"end shelf used"});
    EXPECT_EQ(Frame(400, 100, false), lines{});

    // A script that cancels the drag from inside the hook: the source hears it once.
    shelf.on_drop = [&] { drag.drag_cancel(); };
    src.hand_out = &item;
    HoldOntoShelf();
    EXPECT_EQ(Frame(400, 100, false), (lines{"end shelf item", "return src item 0 0"}));
    EXPECT_FALSE(item.hit_block);
}

TEST_F(Drag, TornDownSceneLeavesNoLinks) {
    ent_container container;
    const int layer = container.layer_add(nullptr);
    auto a = std::make_unique<party>(&journal, "a", 100, 100, 100);
    auto b = std::make_unique<party>(&journal, "b", 300, 300, 50);
    a->clickable = true;
    a->hand_out = b.get();
    container.entity_add(layer, a.get());
    container.entity_add(layer, b.get());
    container.drag_get().target_add(a.get());
    HoldFrom(100, 100, [&] { container.update(); });
    ASSERT_EQ(container.drag_get().dragged_get(), b.get());
    ASSERT_EQ(container.hovered_get(), a.get());
    const std::set<const ent_2d*> scene{a.get(), b.get()};
    container.entities_forget([&](const ent_2d* e) { return scene.count(e) != 0; });
    a.reset();
    b.reset();
    EXPECT_EQ(container.hovered_get(), nullptr);
    EXPECT_EQ(container.drag_get().dragged_get(), nullptr);
    EXPECT_TRUE(container.drag_get().targets().empty());
    mouse_state::get().left_release();
    container.update();
    container.update();
}

// A script function that blocks or lets through clicks, for the caller's name in the log.
int CallAllowClick(lua_State* state) {
    auto* gate = static_cast<allow_click_counter*>(lua_touserdata(state, lua_upvalueindex(1)));
    gate->allow_click(lua_toboolean(state, 1) != 0);
    return 0;
}

TEST(ClickGate, ValidatorRefusesWhileBlockedAndNamesTheCaller) {
    lines logged;
    game_log_console_set([&](const KS50::TString& line, int) { logged.push_back(line.CStr()); });
    KS50::TWindowManager windows;
    windows.SetScript(std::make_unique<KS50::TWindowScript>());
    lua_State* state = windows.GetScript()->GetState();
    allow_click_counter gate;
    lua_pushlightuserdata(state, &gate);
    lua_pushcclosure(state, CallAllowClick, 1);
    lua_setglobal(state, "allow_click");

    ent_container container;
    const int layer = container.layer_add(gate.validator());
    ent_2d button;
    button.clickable = true;
    Place(button, 10, 10, 20, 20);
    container.entity_add(layer, &button);
    mouse_state::get().reset();
    mouse_state::get().move(10, 10);

    windows.GetScript()->DoLuaString("function block()\n  allow_click(false)\nend\nblock() block()",
                                     -1, 0);
    ASSERT_EQ(logged.size(), 4u);
    EXPECT_EQ(
        logged[0].rfind("allow_click: About to deactivate click from block (line 2, file ", 0), 0u);
    EXPECT_EQ(logged[3], "allow_click: allow_click(false). Amount after = 2");
    EXPECT_FALSE(gate.is_allowed());
    EXPECT_FALSE(container.layer_accepts(layer, &button));
    container.update();
    EXPECT_EQ(container.hovered_get(), nullptr);

    logged.clear();
    windows.GetScript()->DoLuaString("function open()\n  allow_click(true)\nend\nopen()", -1, 0);
    EXPECT_EQ(logged[0].rfind("allow_click: About to activate click from open (line 2, file ", 0),
              0u);
    EXPECT_FALSE(gate.is_allowed());  // nested blocks need as many lifts
    gate.allow_click(true);
    gate.allow_click(true);  // an extra lift does nothing
    EXPECT_EQ(gate.blocks(), 0);
    EXPECT_TRUE(gate.is_allowed());
    container.update();
    EXPECT_EQ(container.hovered_get(), &button);
    game_log_console_set(nullptr);
    mouse_state::get().reset();
}

}  // namespace

/*
 * Exercises windows through layout, flags, hit testing, event routing, child order and tree walks.
 * The layout tests evaluate a Lua description, wrap it in a TWindowStyle and compare the rectangle
 * ApplyLayout gives a child of a sized parent. The WindowTree tests hang probe windows under the
 * fixture's root; the probes write what reaches them to a shared log, so a test compares the order
 * of calls and the local coordinates each window saw. Adoption puts a child at the front of its
 * parent's list, which decides the expected order in most of these tests.
 */
#include "core/window/window.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/window/button.h"
#include "core/window/modal_window.h"
#include "core/window/window_manager.h"
#include "core/window/window_spider.h"
#include "core/window/window_style.h"
#include "tests/core/script/log_capture.h"
#include "tests/core/window/fake_platform_services.h"
#include "tests/core/window/window_probe.h"

namespace KS50 {
namespace {

using test::TCallLog;
using test::TProbeModal;
using test::TProbeWindow;

using WindowTree = test::TProbeTree;

// The description is the inside of a Lua table, without its braces; the expected numbers are in
// the parent's coordinates.
struct TLayoutCase {
    const char* description;
    int expectedLeft;
    int expectedWidth;
};

TEST(WindowLayout, ResolvesTheLayoutCodesInAParent800Wide) {
    // Worked for a width of 800: centring 200 gives (800 - 200) / 2 = 300, and kMax - 10 gives
    // 790. Right alignment takes the width off that, 790 - 100 = 690, and a negative width reaches
    // the same place by extending leftwards. From x = 20, kMax leaves 800 - 20 = 780. Centre
    // alignment puts the middle at x, 30 - 40 / 2 = 10.
    const TLayoutCase cases[] = {
        {"x = kCenter, w = 200", 300, 200},
        {"x = kMax - 10, w = 100", 790, 100},
        {"x = kMax - 10, w = 100, align = kHAlignRight", 690, 100},
        {"x = kMax - 10, w = -100", 690, 100},
        {"x = 20, w = kMax", 20, 780},
        {"x = kCenter + 50, w = kMax - 100", 150, 600},
        {"x = 30, w = 40, align = kHAlignCenter", 10, 40},
    };
    lua_State* state = luaL_newstate();
    // The layout codes are plain numbers, so arithmetic such as kMax - 10 is done by Lua before
    // the style sees the value.
    luaL_dostring(state, "kCenter = 80000 kMax = 160000 kHAlignCenter = 1 kHAlignRight = 2");
    for (const TLayoutCase& c : cases) {
        SCOPED_TRACE(c.description);
        TWindow parent;
        parent.SetSize(800, 600);
        auto* window = new TWindow;
        parent.AdoptChild(window, false);
        ASSERT_EQ(luaL_dostring(state, (std::string("return {") + c.description + "}").c_str()), 0);
        // The style is made and dropped within the round, so it is gone before lua_close below.
        TWindowStyle style(state, -1);
        window->ApplyLayout(style, false);
        lua_pop(state, 1);
        EXPECT_EQ(window->GetRect().left, c.expectedLeft);
        EXPECT_EQ(window->GetWidth(), c.expectedWidth);
    }
    lua_close(state);
}

// Sums of such values overflowed; the sanitizers stop the test if they do again.
TEST(WindowLayout, HugeValuesStayNearTheScreen) {
    // No constants are defined in this state, so the codes are written out: 80000 is the kCenter
    // of the test above, and align 1 and 2 are its centre and right. In the last case x + w would
    // be 4294967294, beyond a 32-bit int.
    const char* const descriptions[] = {
        "x = 2147324415, w = -1073741823",
        "x = -2147483647, w = 2147483647",
        "x = 80000, w = -2147483647, align = 2",
        "x = 2147483647, w = 2147483647, align = 1",
    };
    lua_State* state = luaL_newstate();
    for (const char* description : descriptions) {
        SCOPED_TRACE(description);
        TWindow parent;
        parent.SetSize(800, 600);
        auto* window = new TWindow;
        parent.AdoptChild(window, false);
        ASSERT_EQ(luaL_dostring(state, (std::string("return {") + description + "}").c_str()), 0);
        TWindowStyle style(state, -1);
        window->ApplyLayout(style, false);
        lua_pop(state, 1);
        // The limit of 1 << 21, or 2097152, is a loose bound: the test asks for a sane magnitude,
        // not an exact place.
        EXPECT_LE(std::abs(window->GetRect().left), 1 << 21);
        EXPECT_LE(std::abs(window->GetWidth()), 1 << 21);
    }
    lua_close(state);
}

TEST(WindowLayout, KeepsWhatAnEarlierPassGaveAndWaitsForAParentSize) {
    // Declared first, the state closes last: the style releases its reference into it before.
    const std::unique_ptr<lua_State, decltype(&lua_close)> owner(luaL_newstate(), &lua_close);
    lua_State* state = owner.get();
    // The returned table is left on the stack, where the style reads it both before and after the
    // parent gets its size.
    luaL_dostring(state, "return {x = 80000, w = 100, y = 5, h = 7, name = 'w', fit = 1}");
    TWindowStyle style(state, -1);
    TWindow parent;
    auto* window = new TWindow;
    parent.AdoptChild(window, false);
    // The parent has no size yet: top 5 and height 7 are applied, giving a bottom of 12, while
    // left and width stay 0.
    window->ApplyLayout(style, false);
    EXPECT_EQ(window->GetRect(), TRect(0, 5, 0, 12));  // centring needs the parent's width
    parent.SetSize(300, 300);
    // The window is moved by hand between the passes. Centring now would give (300 - 100) / 2 =
    // 100, so a left of 7 afterwards proves that the second pass kept it.
    window->SetPosition(7, 5);
    window->Init(style);
    EXPECT_EQ(window->GetName(), "w");
    EXPECT_EQ(window->GetRect(), TRect(7, 5, 107, 12));  // left and height already set
}

TEST_F(WindowTree, FlagsKeepTheUnchangeableBits) {
    test::TLogCapture capture;
    auto* window = Child(root, "w", TRect(0, 0, 10, 10));
    // The serial sits in the top byte of the flags word, so a comparison of the whole word has to
    // include it.
    const std::uint32_t serialBits = static_cast<std::uint32_t>(window->GetSerial()) << 24;
    EXPECT_EQ(window->GetFlags(), (kWindowEnabled | kWindowVisible | serialBits));
    // Writing back what was read must count as no change and must not warn, although the word
    // contains unchangeable bits.
    window->SetFlags(window->GetFlags());
    EXPECT_EQ(window->flagChanges, 0);
    EXPECT_EQ(capture.Text().find("Warning: SetFlags"), std::string::npos);

    // The new word leaves out enabled, visible and the serial, and asks for modal. The first two
    // are cleared, the serial stays, modal is refused with a warning, and the whole call counts as
    // one change.
    window->SetFlags(kWindowModal | kWindowBeginGroup);
    EXPECT_EQ(window->GetFlags(), (kWindowBeginGroup | serialBits));
    EXPECT_EQ(window->flagChanges, 1);
    EXPECT_NE(capture.Text().find("unchangeable flags: "), std::string::npos);
}

TEST_F(WindowTree, InactiveAncestorsHideTheirSubtreeFromHitTesting) {
    auto* panel = Child(root, "panel", TRect(100, 100, 300, 300));
    auto* inner = Child(panel, "inner", TRect(10, 10, 50, 50));
    EXPECT_TRUE(inner->IsActive());
    // In root coordinates inner covers 110 to 150, so the point 115, 115 lies in both inner and
    // panel.
    EXPECT_EQ(root->FindWindowAt({115, 115}, -1), inner);

    // The flags of inner are untouched; it turns inactive through its parent alone, and the hit
    // test passes over the whole panel to root.
    panel->SetFlags(panel->GetFlags() & ~kWindowEnabled);
    EXPECT_FALSE(inner->IsActive());
    EXPECT_EQ(root->FindWindowAt({115, 115}, -1), root);
    // The panel is enabled again first, so that only the hidden root can explain the next result.
    panel->SetFlags(panel->GetFlags() | kWindowEnabled);
    root->SetFlags(root->GetFlags() & ~kWindowVisible);
    EXPECT_FALSE(inner->IsActive());

    TWindow detached;
    EXPECT_FALSE(detached.IsActive());  // outside every modal window
}

// B lies under A; C inside B. An unhandled click on A falls to the deepest window under the
// point in B, then up B's parents to the modal window, where it stops.
TEST_F(WindowTree, UnhandledClicksFallToOverlappedSiblingsThenParents) {
    auto* b = Child(root, "B", TRect(50, 50, 250, 250));
    auto* c = Child(b, "C", TRect(40, 40, 100, 100));
    // Made last, A lies in front. In root coordinates C covers 90 to 150, so the point 100, 100 is
    // inside A, B and C together.
    auto* a = Child(root, "A", TRect(80, 80, 200, 200));
    EXPECT_EQ(root->ChildAt({100, 100}), a);
    // The last argument limits the depth: -1 searches all the way down, 1 stops at direct children
    // and 0 answers the window itself.
    EXPECT_EQ(root->FindWindowAt({100, 100}, -1), a);
    EXPECT_EQ(root->FindWindowAt({100, 100}, 1), a);
    EXPECT_EQ(root->FindWindowAt({100, 100}, 0), root);

    EXPECT_FALSE(a->HandleEvent(test::Input(kEventLeftButtonUp, 20, 20), false));
    // The same point in local terms: A starts at 80 and sees 20, C starts at 50 + 40 = 90 and sees
    // 10, B starts at 50 and sees 50.
    EXPECT_EQ(log, (TCallLog{"A:up 20,20", "C:up 10,10", "B:up 50,50", "root:up 100,100"}));

    log.clear();
    c->handles = true;
    EXPECT_TRUE(a->HandleEvent(test::Input(kEventLeftButtonUp, 20, 20), false));
    EXPECT_EQ(log, (TCallLog{"A:up 20,20", "C:up 10,10"}));
}

TEST_F(WindowTree, APressMovesTheFocusToTheNearestFocusableAncestor) {
    struct TFocusable : TProbeWindow {
        using TProbeWindow::TProbeWindow;
        void MakeFocusable() { AddFixedFlags(kWindowFocusable); }
    };
    auto* panel = new TFocusable(&log, "panel", TRect(0, 0, 100, 100));
    panel->MakeFocusable();
    root->AdoptChild(panel, false);
    auto* button = Child(panel, "button", TRect(10, 10, 20, 20));

    // Consumed by the focus change, though the button ignored it.
    EXPECT_TRUE(button->HandleEvent(test::Input(kEventLeftButtonDown, 1, 1), false));
    EXPECT_EQ(manager.GetFocus(), panel);
    EXPECT_EQ(log, (TCallLog{"button:down 1,1"}));

    log.clear();
    // The panel already has the focus, so nothing consumes the press and it climbs to root. The
    // button's offset of 10 turns 1, 1 into 11, 11; the panel sits at 0, so root sees the same.
    EXPECT_FALSE(button->HandleEvent(test::Input(kEventLeftButtonDown, 1, 1), false));
    EXPECT_EQ(log, (TCallLog{"button:down 1,1", "panel:down 11,11", "root:down 11,11"}));
}

TEST_F(WindowTree, KeysBubbleStraightUpWithTheirPointUnchanged) {
    // An unhandled click at this point would fall to this sibling; its absence from the log shows
    // that a key skips overlapped windows.
    Child(root, "beneath", TRect(0, 0, 100, 100));
    auto* focus = Child(root, "focus", TRect(0, 0, 50, 50));
    TEvent key = test::Input(kEventKeyDown, 5, 5);
    key.detail = 'A';
    EXPECT_FALSE(focus->HandleEvent(key, false));
    EXPECT_EQ(log, (TCallLog{"focus:key 65", "root:key 65"}));
}

TEST_F(WindowTree, FindChildAndReorder) {
    auto* first = Child(root, "first", TRect());
    auto* deep = Child(first, "deep", TRect());
    auto* second = Child(root, "second", TRect());
    EXPECT_EQ(root->FindChild("root", 0), root);
    EXPECT_EQ(root->FindChild("first", 0), nullptr);
    EXPECT_EQ(root->FindChild("first", 1), first);
    EXPECT_EQ(root->FindChild("deep", 1), nullptr);
    EXPECT_EQ(root->FindChild("deep", -1), deep);

    // The children are copied into a vector, so each comparison sees the order at that moment.
    auto order = [this] {
        std::vector<TWindow*> children(root->GetChildren().begin(), root->GetChildren().end());
        return children;
    };
    EXPECT_EQ(order(), (std::vector<TWindow*>{second, first}));
    second->Reorder(2);  // already first
    first->Reorder(3);   // already last
    second->Reorder(1);
    EXPECT_EQ(order(), (std::vector<TWindow*>{second, first}));
    // In this list of two, 3 and 0 send the window to the back and 2 brings it to the front; 7
    // takes a second window and ends up ahead of it.
    second->Reorder(3);
    EXPECT_EQ(order(), (std::vector<TWindow*>{first, second}));
    second->Reorder(2);
    EXPECT_EQ(order(), (std::vector<TWindow*>{second, first}));
    second->Reorder(0);
    EXPECT_EQ(order(), (std::vector<TWindow*>{first, second}));
    second->Reorder(7, first);
    EXPECT_EQ(order(), (std::vector<TWindow*>{second, first}));
}

// Orphans every child it visits after the first, including ones not yet visited.
class TOrphaningSpider : public TWindowSpider {
public:
    TOrphaningSpider(TWindow* parent, std::vector<std::string>* seen)
        : parent_(parent), seen_(seen) {}
    // The list is c1, c2, c3, c4. Visiting c1 removes both c1 and c2, so the walk has to go on at
    // c3. The name is recorded first, which makes the size 1 during the first visit only; the
    // vector must therefore start empty.
    bool Visit(TWindow* window) override {
        seen_->push_back(window->GetName().CStr());
        parent_->OrphanChild(window);
        TWindowManager::Get()->SafeDestroyWindow(window);
        if (seen_->size() == 1) {
            // The next sibling in the walk leaves too and must not be visited.
            TWindow* next = parent_->FindChild("c2", 1);
            parent_->OrphanChild(next);
            TWindowManager::Get()->SafeDestroyWindow(next);
        }
        return true;
    }

private:
    // Both pointers are borrowed and must outlive the walk.
    TWindow* parent_;
    std::vector<std::string>* seen_;
};

TEST_F(WindowTree, SpidersWalkBothWaysAndSurviveOrphaning) {
    // Made from c4 down to c1, so that the list reads c1 to c4 from the front.
    for (const char* name : {"c4", "c3", "c2", "c1"}) {
        Child(root, name, TRect());
    }
    std::vector<std::string> seen;
    struct TNames : TWindowSpider {
        std::vector<std::string>* seen;
        bool Visit(TWindow* window) override {
            seen->push_back(window->GetName().CStr());
            // Returning false ends the walk: going backwards it stops at c3, before c2 and c1.
            return window->GetName() != "c3";
        }
    } names;
    names.seen = &seen;
    root->ForEachChild(names, true);
    EXPECT_EQ(seen, (std::vector<std::string>{"c4", "c3"}));

    seen.clear();
    TOrphaningSpider orphaning(root, &seen);
    root->ForEachChild(orphaning, false);
    EXPECT_EQ(seen, (std::vector<std::string>{"c1", "c3", "c4"}));
    EXPECT_TRUE(root->GetChildren().IsEmpty());
    // The orphaned windows were handed to the manager during the walk; their pending destruction
    // is carried out here, once no spider is using them.
    manager.FlushPendingDestroys();
}

TEST_F(WindowTree, PoppedSpiderTellsChildrenBeforeParentsAndFitGrows) {
    auto* panel = Child(root, "panel", TRect(0, 0, 10, 10));
    Child(panel, "leaf", TRect(0, 0, 40, 30));
    Child(panel, "negative", TRect(-50, -50, -5, -5));
    TModalPoppedSpider popped;
    root->ForEachChild(popped, false);
    // The child adopted last comes first among its siblings, and panel follows only after both of
    // its children.
    EXPECT_EQ(log, (TCallLog{"negative:popped", "leaf:popped", "panel:popped"}));

    // The leaf stretches the panel from 10 x 10 to 40 x 30. The child at negative coordinates
    // neither moves the origin nor adds to the size.
    panel->FitToChildren();
    EXPECT_EQ(panel->GetRect(), TRect(0, 0, 40, 30));
    panel->SetSize(100, 100);
    // Fitting only grows: at 100 x 100 the panel already holds its children and keeps its size.
    panel->FitToChildren();
    EXPECT_EQ(panel->GetRect(), TRect(0, 0, 100, 100));
}

TEST_F(WindowTree, FindDefaultKeepsTheLastActiveButtons) {
    auto button = [this](TWindow* parent, const char* name, std::uint32_t flags) {
        auto* made = static_cast<TButton*>(CreateWindowFromClassId(TButton::ClassId()));
        made->SetName(name);
        // The flags are added to those the button already has, since a button that is not enabled
        // and visible would be passed over.
        made->SetFlags(made->GetFlags() | flags);
        parent->AdoptChild(made, false);
        return made;
    };
    // Adoption puts each at the front, so the walk meets them in reverse order of making.
    TButton* later = button(root, "later", kWindowDefaultButton);
    button(root, "earlier", kWindowDefaultButton);
    FindDefault spider;
    root->ForEachChild(spider, false);
    // The walk meets earlier and then later, and each match replaces the one before.
    EXPECT_EQ(spider.defaultButton, later);
    EXPECT_EQ(spider.cancelButton, nullptr);

    later->SetFlags(later->GetFlags() & ~kWindowEnabled);
    FindDefault skipsDisabled;
    root->ForEachChild(skipsDisabled, false);
    EXPECT_EQ(skipsDisabled.defaultButton->GetName(), "earlier");

    // Both kinds found in one list: the rest of that list is skipped.
    TButton* both = button(root, "both", kWindowDefaultButton | kWindowCancelButton);
    FindDefault stops;
    root->ForEachChild(stops, false);
    EXPECT_EQ(stops.defaultButton, both);
    EXPECT_EQ(stops.cancelButton, both);
}

}  // namespace
}  // namespace KS50

/*
 * Builds buttons from script descriptions inside a test dialog, calls their mouse handlers
 * directly and reads back state, shown picture and script globals. Descriptions go through Run,
 * while scripts that open further dialogs go through Start, which runs them as a coroutine that
 * can wait; manager updates then carry them on. Pictures and dialog files must be registered
 * before the script that names them runs.
 */
#include "core/window/button.h"

#include <gtest/gtest.h>

#include <string>

#include "core/window/image_control.h"
#include "core/window/text_control.h"
#include "tests/core/window/controls_fixture.h"

namespace KS50 {
namespace {

using test::TControlDialog;

// A button's visible look: the index of its one shown picture ("image<n>"), or -1.
int ShownLook(TButton* button) {
    // Pictures are direct children of the button. A missing one is skipped, because a push button
    // has no image3, and with none visible the result stays -1.
    int shown = -1;
    for (int i = 0; i < 4; ++i) {
        TWindow* image = button->FindChild(("image" + std::to_string(i)).c_str(), 1);
        if (image != nullptr && image->HasFlags(kWindowVisible)) {
            EXPECT_EQ(shown, -1) << "two looks shown";
            shown = i;
        }
    }
    return shown;
}

// Sends no move first, so the button is pressed without having been hovered; the point lies inside
// the buttons used here.
void Click(TButton* button) {
    button->OnMouseDown(TPoint{1, 1});
    button->OnMouseUp(TPoint{1, 1});
}

class Buttons : public ::testing::Test {
protected:
    // Registered before any test body runs, so each description can find them by name.
    Buttons() {
        for (const char* name : {"off.png", "on.png", "offhot.png", "onhot.png"}) {
            dialog.Picture(name, 40, 20);
        }
    }
    // The name is pasted between single quotes, so it must not contain one. Without a size in the
    // attributes the button takes that of its pictures.
    TButton* Make(const std::string& name, const std::string& attributes) {
        dialog.Run("Button{ name = '" + name +
                   "', graphics = { 'off.png', 'on.png', 'offhot.png', 'onhot.png' }, " +
                   attributes + " }()");
        return CastToButton(dialog.Find(name.c_str()));
    }
    TControlDialog dialog;
};

TEST_F(Buttons, AToggleButtonShowsTheLookOfEachStateAndKeepsItsNewState) {
    TButton* button = Make("toggle", "type = 1");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetWidth(), 40);  // grown to its pictures
    // Looks follow the order of the graphics list: 0 off, 1 on, 2 off under the mouse, 3 on under
    // the mouse. The steps below go 0, 2, 1, 3 and back to 1 once the mouse leaves.
    EXPECT_EQ(ShownLook(button), 0);
    button->OnMouseMove(TPoint{1, 1});
    EXPECT_EQ(ShownLook(button), 2);
    button->OnMouseDown(TPoint{1, 1});
    EXPECT_EQ(ShownLook(button), 1);  // the look it is about to take
    button->OnMouseUp(TPoint{1, 1});
    EXPECT_TRUE(button->IsOn());
    EXPECT_EQ(ShownLook(button), 3);
    button->OnMouseLeave();
    EXPECT_EQ(ShownLook(button), 1);
    Click(button);
    EXPECT_FALSE(button->IsOn());

    // A push button has three looks; a child of its description belongs to all of them.
    dialog.Run(
        "Button{ name = 'push', graphics = { 'off.png', 'on.png', 'offhot.png', 'onhot.png' },"
        "  Text{ name = 'label', w = 40, h = 20, label = 'Go' } }()");
    TButton* push = CastToButton(dialog.Find("push"));
    EXPECT_EQ(push->FindChild("image3", 1), nullptr);
    // The label is a child from the description and not a look, so it must stay visible when the
    // look changes.
    push->OnMouseDown(TPoint{1, 1});
    EXPECT_EQ(ShownLook(push), 1);
    EXPECT_TRUE(push->FindChild("label", 1)->HasFlags(kWindowVisible));
    EXPECT_EQ(push->GetLabel(), "Go");
}

TEST_F(Buttons, ARadioButtonSwitchesOffTheRestOfItsGroupOnly) {
    // SetBeginGroup opens a new group at the button that follows it, which gives the groups a, b,
    // c and d, e, each with its first button on.
    dialog.Run(
        "SetBeginGroup() Button{ name = 'a', type = 2, on = true, w = 10, h = 10 }()"
        "Button{ name = 'b', type = 2, w = 10, h = 10 }()"
        "Button{ name = 'c', type = 2, w = 10, h = 10 }()"
        "SetBeginGroup() Button{ name = 'd', type = 2, on = true, w = 10, h = 10 }()"
        "Button{ name = 'e', type = 2, w = 10, h = 10 }()");
    auto on = [this](const char* name) { return CastToButton(dialog.Find(name))->IsOn(); };
    ASSERT_TRUE(on("a"));
    Click(CastToButton(dialog.Find("b")));
    EXPECT_FALSE(on("a"));
    EXPECT_TRUE(on("b"));
    EXPECT_TRUE(on("d"));  // the next group is left alone
    Click(CastToButton(dialog.Find("b")));
    EXPECT_TRUE(on("b"));  // a radio button stays on

    // A change made by the script follows the same group rule as a click: c goes on and b goes
    // off. The state is turned into text so that Global can read it.
    dialog.Run("SetButtonToggleState('c', true); second = tostring(GetButtonToggleState('b'))");
    EXPECT_TRUE(on("c"));
    EXPECT_EQ(dialog.Global("second"), "false");
    Click(CastToButton(dialog.Find("e")));
    EXPECT_FALSE(on("d"));
    EXPECT_TRUE(on("c"));
}

TEST_F(Buttons, ACloseButtonEndsDoModalWithItsName) {
    dialog.files.Write("dialogs/ask.lua",
                       "Window{ name = 'panel', w = 200, h = 100,"
                       "  Button{ name = 'yes', close = true, x = 10, y = 10, w = 50, h = 20 },"
                       "  Button{ name = 'no', close = true, x = 80, y = 10, w = 50, h = 20 } }()");
    // Started as a coroutine because DoModal gives its answer only after the new dialog has
    // closed.
    dialog.Start("answer = DoModal('dialogs/ask.lua')");
    TModalWindow* asking = dialog.manager.GetTopModal();
    ASSERT_NE(asking, dialog.dialog);
    // Searches with -1 instead of 1, since the button sits inside panel and is not a direct child
    // of the modal window.
    TButton* no = CastToButton(asking->FindChild("no", -1));
    ASSERT_NE(no, nullptr);
    Click(no);
    // The updates let the manager close the dialog and the waiting script go on; answer is set
    // only when DoModal returns.
    for (int step = 0; step < 3; ++step) {
        dialog.manager.Update();
    }
    EXPECT_EQ(dialog.Global("answer"), "no");
    EXPECT_EQ(dialog.manager.GetTopModal(), dialog.dialog);
}

TEST_F(Buttons, ADialogWhoseFileFailsClosesItsWindowAgain) {
    // The window is made before the error is raised, so there is a half-built dialog that has to
    // be taken down again.
    dialog.files.Write("dialogs/broken.lua", "Window{ name = 'half' }() error('broken dialog')");
    dialog.Start(
        "for i = 1, 3 do\n"
        "  local ok, err = pcall(DoModal, 'dialogs/missing.lua')\n"
        "  failed = (failed or 0) + (ok and 0 or 1)\n"
        "end\n"
        "local ok, err = pcall(DisplayDialog, {'dialogs/broken.lua'})\n"
        "message = tostring(err)\n"
        "ok = pcall(DoMainWindow, 'dialogs/broken.lua')\n"
        "failed = failed + (ok and 0 or 1)");
    dialog.manager.Update();
    // Three tries at the missing file and the failed DoMainWindow make 4; the DisplayDialog
    // failure is kept as a message and not counted.
    EXPECT_EQ(dialog.Global("failed"), "4");
    EXPECT_NE(dialog.Global("message").find("broken dialog"), std::string::npos);
    EXPECT_EQ(dialog.manager.GetTopModal(), dialog.dialog);
}

TEST_F(Buttons, AMaskLimitsWhereTheButtonTakesTheMouse) {
    // Left half dark, right half bright; the button is four times the mask's size.
    auto mask = dialog.Picture("mask.png", 10, 5);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 5; ++x) {
            mask->Paint(x, y, 0xFF131313u);  // 19, 19, 19: still dark
        }
    }
    // One channel at 20 is enough to be bright, while 19 in all three is still dark.
    mask->Paint(9, 4, 0xFF000014u);  // blue 20: bright
    dialog.Picture("odd.png", 3, 7);
    // Each mask pixel covers 4 by 4 button pixels, so x = 19 falls in column 4, the last dark one,
    // and x = 20 in column 5. The point 39, 19 falls on pixel 9, 4, the blue one. The size of
    // odd.png does not divide the button's evenly, but it is all white, so both corners must hit.
    struct Case {
        const char* mask;
        TPoint point;
        bool hit;
    } cases[] = {
        {"mask.png", {5, 5}, false},  {"mask.png", {19, 19}, false},
        {"mask.png", {20, 0}, true},  {"mask.png", {39, 19}, true},
        {"mask.png", {40, 5}, false},  // outside the button
        {"odd.png", {0, 0}, true},    {"odd.png", {39, 19}, true},
        {"none.png", {5, 5}, true},  // a mask that cannot be had: no mask
    };
    for (const Case& c : cases) {
        dialog.Run("DestroyWindow('masked')");
        // Completes the pending destruction, so that the lookup by name finds this round's button
        // and not the one before.
        dialog.manager.FlushPendingDestroys();
        dialog.Run(std::string("Button{ name = 'masked', w = 40, h = 20, mask = '") + c.mask +
                   "' }()");
        TButton* button = CastToButton(dialog.Find("masked"));
        EXPECT_EQ(button->OnMouseMove(c.point), c.hit)
            << c.mask << " " << c.point.x << "," << c.point.y;
        // A move that the mask turns away must also leave the look alone, not just return false.
        EXPECT_EQ(button->GetState(), c.hit ? TButton::kRollover : TButton::kNormal);
    }
    // Each lock taken to read the mask's pixels must have been given back.
    EXPECT_EQ(mask->locks, mask->unlocks);
}

TEST_F(Buttons, SetMaskCopiesThePicturesPixels) {
    auto mask = dialog.Picture("given.png", 2, 1);
    mask->Paint(0, 0, 0xFF000000u);
    mask->Paint(1, 0, 0xFFFFFFFFu);
    dialog.Run("Button{ name = 'given', w = 40, h = 20 }()");
    TButton* button = CastToButton(dialog.Find("given"));
    button->SetMask(mask.get());
    mask->Paint(0, 0, 0xFFFFFFFFu);  // a copy: later paint changes nothing
    // The mask is two pixels wide on a 40 pixel button, so x = 5 lies over the dark pixel and x =
    // 25 over the bright one.
    EXPECT_TRUE(button->IsOutside({5, 5}));
    EXPECT_FALSE(button->IsOutside({25, 5}));
    EXPECT_EQ(mask->locks, mask->unlocks);
    button->SetMask(nullptr);
    EXPECT_FALSE(button->HasMask());
    EXPECT_FALSE(button->IsOutside({5, 5}));
}

TEST_F(Buttons, AnActionThatTakesItsDialogAwayStopsTheButtonsOwnMessage) {
    // Must come before the first Heard, which reads the table that Listen creates.
    dialog.Listen();
    // The name contains the marks that end and open a Lua long string. Reading it back unchanged
    // below shows that it is handled as text and not run as part of a script.
    dialog.Run(
        "Button{ name = 'a]]..os.exit()..[[b', w = 40, h = 20,"
        "  command = function() gName = GetButtonName(); ClearModalChildren() end }()");
    TButton* leaving = CastToButton(dialog.Find("a]]..os.exit()..[[b"));
    ASSERT_NE(leaving, nullptr);
    leaving->OnMouseDown(TPoint{1, 1});
    // The command clears the dialog's children, this button among them, so Press reports false and
    // sends no message of its own. The button is still read below, so pending destroys must not be
    // flushed in between.
    EXPECT_FALSE(leaving->Press());
    EXPECT_EQ(dialog.Global("gName"), "a]]..os.exit()..[[b");
    // The script runs the command; its own message loop hears no button press.
    EXPECT_EQ(dialog.Heard(), "");
    EXPECT_EQ(leaving->GetState(), TButton::kNormal);

    dialog.Run(
        "Button{ name = 'stay', w = 40, h = 20, command = function() gStayed = 'yes' end }()");
    TButton* staying = CastToButton(dialog.Find("stay"));
    EXPECT_TRUE(staying->Press());
    EXPECT_EQ(dialog.Global("gStayed"), "yes");
    // Exactly one entry, its type and the button's name: with the dialog still in place, the
    // message follows the command.
    EXPECT_EQ(dialog.Heard(), "3 stay");
}

}  // namespace
}  // namespace KS50

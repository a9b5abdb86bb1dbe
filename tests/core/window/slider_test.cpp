/*
 * Checks the slider control as a script creates it inside a dialog: its orientation and thickness,
 * how its value places the knob, what dragging and rail clicks report, and how its rail is laid
 * out. Tests build a slider from a string of script attributes, call its mouse handlers directly,
 * and compare the messages the dialog heard. Reading those messages with Heard() also empties the
 * record, so a later check covers just what came after. The knob picture is 20 by 16, which leaves
 * a horizontal slider 200 wide a travel of 180.
 */
#include "core/window/slider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/window/image_control.h"
#include "tests/core/window/controls_fixture.h"

namespace KS50 {
namespace {

using test::TControlDialog;

// The pictures differ in width so that a slider's thickness tells which one decided it. `hot` is
// kept to recognise the knob's rollover texture.
class Sliders : public ::testing::Test {
protected:
    Sliders() {
        dialog.Picture("knob.png", 20, 16);
        hot = dialog.Picture("knobhot.png", 20, 16);
        dialog.Picture("rail.png", 10, 30);
        dialog.Picture("wide.png", 24, 30);
    }
    // Replaces the previous slider. The flush frees the old one before the new one takes the same
    // name, so a pointer from an earlier call is dead after this.
    TSlider* Make(const std::string& attributes) {
        dialog.Run("DestroyWindow('slider')");
        dialog.manager.FlushPendingDestroys();
        dialog.Run(
            "Slider{ name = 'slider', sliderimage = 'knob.png', "
            "sliderrollimage = 'knobhot.png', " +
            attributes + " }()");
        auto* slider = static_cast<TSlider*>(dialog.Find("slider"));
        EXPECT_TRUE(slider->IsKindOf(TSlider::ClassId()));
        return slider;
    }
    TControlDialog dialog;
    std::shared_ptr<test::TPicture> hot;
};

// Without hslider the longer side decides. The length is kept, and the thickness becomes that of
// the thickest part, knob or rail: 24 with wide.png against a knob of 16. Scale applies to both,
// so at scale 2 the knob's 32 beats the rail's 20. An offset of -6 adds its size, 16 + 6 = 22.
TEST_F(Sliders, OrientationComesFromHsliderOrTheShape) {
    struct Case {
        const char* attributes;
        bool horizontal;
        int width, height;
    } cases[] = {
        {"w = 200, h = 20", true, 200, 16},
        {"w = 200, h = 20, hslider = 0", false, 20, 20},
        {"w = 20, h = 200", false, 20, 200},
        {"w = 20, h = 200, hslider = 1", true, 20, 16},
        {"w = 200, h = 20, railmid = 'wide.png', railtop = 'rail.png'", true, 200, 24},
        {"w = 200, h = 20, railmid = 'rail.png', scale = 2", true, 200, 32},
        {"w = 200, h = 20, yoffset = -6", true, 200, 22},
    };
    for (const Case& c : cases) {
        TSlider* slider = Make(c.attributes);
        EXPECT_EQ(slider->IsHorizontal(), c.horizontal) << c.attributes;
        EXPECT_EQ(slider->GetWidth(), c.width) << c.attributes;
        EXPECT_EQ(slider->GetHeight(), c.height) << c.attributes;
    }
}

TEST_F(Sliders, AnInitialValueIsClampedAndPlacesTheKnobQuietly) {
    dialog.Listen();
    TSlider* slider = Make("w = 200, h = 20, value = 1.5");
    EXPECT_EQ(slider->GetValue(), 1.0f);
    // The value is clamped to 1, so the knob sits at the end of its travel: 200 - 20 = 180.
    EXPECT_EQ(slider->GetKnob()->GetRect().left, 180);
    slider = Make("w = 20, h = 100, value = 0.5, yoffset = 2");
    // Upright, the travel is 100 - 16 = 84, and half of it is 42. The offset moves the knob across
    // the rail, here to left = 2.
    EXPECT_EQ(slider->GetKnob()->GetRect().top, 42);
    EXPECT_EQ(slider->GetKnob()->GetRect().left, 2);
    EXPECT_EQ(dialog.Heard(), "");
}

TEST_F(Sliders, DraggingClampsTheValueAndTellsEveryMove) {
    dialog.Listen();
    TSlider* slider = Make("w = 200, h = 20");
    // Grabs the knob 5 pixels from its left edge. That distance is kept during the drag, so the
    // move to x = 95 puts the knob at 90, half of its 180 travel.
    EXPECT_TRUE(slider->OnMouseDown(TPoint{5, 5}));
    EXPECT_TRUE(slider->OnMouseMove(TPoint{5, 5}));  // no move yet: the value stays
    EXPECT_EQ(slider->GetKnob()->GetTexture(), hot);
    EXPECT_TRUE(slider->OnMouseMove(TPoint{95, 5}));
    EXPECT_FLOAT_EQ(slider->GetValue(), 0.5f);
    EXPECT_TRUE(slider->OnMouseMove(TPoint{-300, 40}));
    EXPECT_EQ(slider->GetValue(), 0.0f);
    EXPECT_TRUE(slider->OnMouseMove(TPoint{900, 5}));
    EXPECT_EQ(slider->GetValue(), 1.0f);
    EXPECT_EQ(slider->GetKnob()->GetRect().left, 180);
    EXPECT_TRUE(slider->OnMouseLeave());  // a drag outlives the mouse leaving
    EXPECT_TRUE(slider->OnMouseUp(TPoint{900, 5}));
    EXPECT_FALSE(slider->OnMouseUp(TPoint{900, 5}));
    // Kind 9 comes once per move, including the first, which changed nothing, and kind 10 once at
    // the release. The second release finds no drag and adds nothing.
    EXPECT_EQ(dialog.Heard(), "9 slider|9 slider|9 slider|9 slider|10 slider");
}

TEST_F(Sliders, ClicksOnTheRailPageWithoutMovingTheKnob) {
    dialog.Listen();
    TSlider* slider = Make("w = 200, h = 20, value = 0.5");
    ASSERT_EQ(slider->GetKnob()->GetRect().left, 90);
    // The knob covers 90 to 110. A click before it reports kind 11 and one after it kind 12; the
    // value is left for the listener to change.
    EXPECT_TRUE(slider->OnMouseDown(TPoint{10, 5}));
    EXPECT_TRUE(slider->OnMouseDown(TPoint{150, 5}));
    EXPECT_FLOAT_EQ(slider->GetValue(), 0.5f);
    EXPECT_EQ(dialog.Heard(), "11 slider|12 slider");
    EXPECT_TRUE(slider->OnMouseDown(TPoint{90, 5}));  // the knob's leading edge is the knob
    EXPECT_TRUE(slider->IsDragging());
    EXPECT_EQ(dialog.Heard(), "");

    // Without a knob picture nothing moves and nothing is told.
    dialog.Run("DestroyWindow('slider')");
    dialog.manager.FlushPendingDestroys();
    dialog.Run("Slider{ name = 'bare', w = 200, h = 20 }()");
    auto* bare = static_cast<TSlider*>(dialog.Find("bare"));
    EXPECT_FALSE(bare->OnMouseDown(TPoint{0, 0}));
    bare->SetValue(0.7f, false);
    EXPECT_FLOAT_EQ(bare->GetValue(), 0.7f);
    EXPECT_EQ(dialog.Heard(), "");
}

TEST_F(Sliders, TheKnobIsTheSlidersOwnAndItsLossLeavesASliderThatTakesNoInput) {
    dialog.Listen();
    TSlider* slider = Make("w = 200, h = 20");
    TImage* knob = slider->GetKnob();
    ASSERT_NE(knob, nullptr);
    // The knob has no name: a script naming no window, or the slider's parts, reaches none.
    dialog.Run("DestroyWindow() DestroyWindow('') SetPosition('', 50, 0)");
    dialog.manager.FlushPendingDestroys();
    ASSERT_EQ(slider->GetKnob(), knob);
    // Still at 0, so the SetPosition call with an empty name did not reach the knob.
    EXPECT_EQ(knob->GetRect().left, 0);
    EXPECT_TRUE(slider->OnMouseDown(TPoint{5, 5}));
    EXPECT_TRUE(slider->OnMouseMove(TPoint{95, 5}));
    EXPECT_TRUE(slider->OnMouseUp(TPoint{95, 5}));
    EXPECT_EQ(dialog.Heard(), "9 slider|10 slider");

    // Taken away all the same, by native code: the slider hears of it and goes on bare.
    slider->OrphanChild(knob);
    // Orphaned first and then destroyed, so the slider must drop its pointer by the time of the
    // flush; `knob` itself must not be used after that.
    dialog.manager.SafeDestroyWindow(knob);
    dialog.manager.FlushPendingDestroys();
    EXPECT_EQ(slider->GetKnob(), nullptr);
    EXPECT_FALSE(slider->OnMouseMove(TPoint{95, 5}));
    EXPECT_FALSE(slider->OnMouseDown(TPoint{95, 5}));
    EXPECT_FALSE(slider->OnMouseUp(TPoint{95, 5}));
    EXPECT_TRUE(slider->OnMouseLeave());
    // These setters also place or restyle the knob when there is one, so they must cope with its
    // absence. The value is stored all the same.
    slider->SetValue(0.25f, false);
    slider->SetAlpha(0.5f);
    slider->SetScale(2.0f);
    EXPECT_FLOAT_EQ(slider->GetValue(), 0.25f);
    EXPECT_EQ(dialog.Heard(), "");
}

// The corners a rail piece covers: left, top, right, bottom.
TRect Covered(const TRailPiece& piece) {
    // Starts inside out, so the first vertex replaces all four sides. A piece without vertices
    // would come back as this inverted box.
    TRect box(100000, 100000, -100000, -100000);
    for (const TVertex2d& v : piece.vertices) {
        box.left = std::min(box.left, static_cast<int>(v.x));
        box.top = std::min(box.top, static_cast<int>(v.y));
        box.right = std::max(box.right, static_cast<int>(v.x));
        box.bottom = std::max(box.bottom, static_cast<int>(v.y));
    }
    return box;
}

TEST_F(Sliders, TheRailIsBuiltFromUprightPiecesLaidOnTheirSideWhenHorizontal) {
    // rail.png is 10 wide and 30 high; wide.png 24 wide and 30 high.
    TSlider* slider = Make("w = 200, h = 20, railtop = 'rail.png', railbot = 'rail.png'");
    ASSERT_EQ(slider->GetHeight(), 16);
    std::vector<TRailPiece> rail = slider->BuildRail();
    ASSERT_EQ(rail.size(), 2u);  // the missing middle takes no room and draws nothing
    // On its side, rail.png is 30 long and 10 thick, centred in the thickness of 16: (16 - 10) / 2
    // = 3, so it spans 3 to 13. The second cap follows the first directly instead of sitting at
    // the far end.
    EXPECT_EQ(Covered(rail[0]), TRect(0, 3, 30, 13));
    EXPECT_EQ(Covered(rail[1]), TRect(30, 3, 60, 13));

    slider = Make(
        "w = 40, h = 200, railtop = 'rail.png', railmid = 'wide.png', "
        "railbot = 'rail.png'");
    ASSERT_EQ(slider->GetWidth(), 24);  // as thick as its widest piece
    rail = slider->BuildRail();
    ASSERT_EQ(rail.size(), 3u);
    // The caps are centred as well: (24 - 10) / 2 = 7. The middle piece fills what they leave of
    // the height, from 30 to 200 - 30 = 170.
    EXPECT_EQ(Covered(rail[0]), TRect(7, 0, 17, 30));
    EXPECT_EQ(Covered(rail[1]), TRect(0, 30, 24, 170));  // stretched between the caps
    EXPECT_EQ(Covered(rail[2]), TRect(7, 170, 17, 200));
    slider->SetAlpha(0.5f);
    // Half of 255 is 127.5, cut down to 127. The knob is given the same alpha, so both fade
    // together.
    EXPECT_EQ(slider->BuildRail()[0].vertices[0].color.GetAlpha(), 127);
    EXPECT_EQ(slider->GetKnob()->GetAlpha(), 0.5f);
}

}  // namespace
}  // namespace KS50

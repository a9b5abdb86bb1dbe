// The description box's timeline: how long a text stays, how the background sinks and how
// both fade out.
#include "game/model/description_popup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "core/script/script.h"
#include "core/text/text_graphic.h"
#include "game/model/frame_time.h"

namespace {

using KS50::TString;

// A label graphic that keeps the alpha of its last draw instead of drawing.
class alpha_graphic : public KS50::TTextGraphic {
public:
    // The text and sizes are placeholders, since the overridden Draw puts nothing on the screen.
    alpha_graphic() : TTextGraphic("", 100, 20, 0, "", 15, KS50::TColor(1, 1, 1, 1)) {}
    void Draw(const KS50::TVec2&, unsigned, float, float alpha,
              const std::shared_ptr<KS50::TTexture>&) override {
        drawn_alpha = alpha;
        ++draws;
    }
    // No real alpha is negative, so -1 still standing means Draw was not called.
    float drawn_alpha = -1;
    int draws = 0;
};

struct DescriptionBox : ::testing::Test {
    // Takes the table as Lua source, stores it in the global description_text and lets the box
    // load itself from there, the same way for each test.
    void Configure(const char* table) {
        script.DoLuaString((std::string("description_text = ") + table).c_str());
        box.conf_load(script);
    }
    // Many short frames, not one long one, so that a state change falls between frames as in play.
    // A count of 0 leaves the box as show left it.
    void Steps(int count, float dt) {
        for (int i = 0; i < count; ++i) {
            box.update_by(dt);
        }
    }

    KS50::TScript script;
    description_popup box;
};

TEST_F(DescriptionBox, ReadsItsTableAndStartsHidden) {
    // The key fade_time_rational is there to be ignored: the box must take 0.5 from fade_time, not
    // the 9.
    Configure(R"({fade_time_rational = 9, fade_time = 0.5, active_time = 0.1,
        first_fade_time = 1, alpha = 0.8, hide_alpha = 0.4, text_w = 300.7, text_h = 40,
        text_size = 18, text_color = 16711680, text_x = 512, text_y = 700,
        back_x = 500, back_y = 690, background = ""})");
    EXPECT_EQ(box.state, description_popup::kHidden);
    EXPECT_FLOAT_EQ(box.fade_time, 0.5f);
    EXPECT_FLOAT_EQ(box.hide_alpha, 0.4f);
    ASSERT_NE(box.label.graphic_get(), nullptr);
    // Widths are whole pixels: 300.7 is cut to 300, not rounded up.
    EXPECT_EQ(box.label.width, 300);
    EXPECT_EQ(box.label.graphic_get()->GetFontSize(), 18);
    // The colour comes as a decimal number, and 16711680 is 0xff0000.
    EXPECT_EQ(box.label.color, 0xff0000);
    EXPECT_EQ(box.label.x, 512);
    EXPECT_EQ(box.background.x, 500);
    // An empty background loads nothing.
    EXPECT_EQ(box.background.texture, nullptr);
    EXPECT_EQ(box.background_alpha(), 0);
}

TEST_F(DescriptionBox, TwentyCharactersAtATenthEachStayTwoSecondsThenFade) {
    // The stay is text length times active_time, 20 x 0.1 = 2 s. Meanwhile the background sinks
    // from alpha to hide_alpha over first_fade_time, then both fade over fade_time: with 0.4 s of
    // 0.5 left the label is at 0.8 and the background at 0.4 x 0.8 = 0.32.
    Configure(R"({fade_time = 0.5, active_time = 0.1, first_fade_time = 1, alpha = 0.8,
        hide_alpha = 0.4, text_w = 300, text_h = 40})");
    box.show("twenty characters!!!");
    EXPECT_EQ(box.label.graphic_get()->GetText(), "twenty characters!!!");
    struct Step {
        int frames;  // of 0.1 s each
        int state;
        float background;
        float label;
    } steps[] = {
        {0, description_popup::kShown, 0.8f, 1},
        {5, description_popup::kShown, 0.6f, 1},          // halfway down to hide_alpha
        {5, description_popup::kShown, 0.4f, 1},          // the first fade is over
        {9, description_popup::kShown, 0.4f, 1},          // 1.9 s
        {2, description_popup::kFadingOut, 0.32f, 0.8f},  // 2.1 s: 0.4 s of 0.5 left
        {2, description_popup::kFadingOut, 0.16f, 0.4f},
        {3, description_popup::kHidden, 0, 0},
    };
    float at = 0;
    // The rows add up, each going on from the one before. None lands on 2.0 or 2.5 s, where the
    // rounding of summed 0.1 steps could tip the state either way.
    for (const Step& s : steps) {
        Steps(s.frames, 0.1f);
        at += s.frames * 0.1f;
        SCOPED_TRACE(at);
        EXPECT_EQ(box.state, s.state);
        EXPECT_NEAR(box.background_alpha(), s.background, 1e-4);
        EXPECT_NEAR(box.label_alpha(), s.label, 1e-4);
    }
}

TEST_F(DescriptionBox, DrawingGivesTheLabelAndBackgroundTheirAlphas) {
    Configure(
        "{active_time = 0.1, fade_time = 1, first_fade_time = 1, alpha = 1, hide_alpha = 0.5}");
    // Swapped in after Configure, because loading the table gives the label a graphic of its own.
    // The box owns the new one from here on, and the raw pointer stays usable as long as the box
    // keeps it.
    auto graphic = std::make_unique<alpha_graphic>();
    alpha_graphic* label = graphic.get();
    box.label.graphic = std::move(graphic);
    box.draw();  // hidden: nothing
    EXPECT_EQ(label->draws, 0);
    box.show("twenty characters!!!");
    Steps(1, 0.5f);
    box.draw();
    EXPECT_EQ(label->drawn_alpha, 1);
    // Half of the first fade is over, halfway between 1 and 0.5.
    EXPECT_FLOAT_EQ(box.background.alpha, 0.75f);
    Steps(1, 1.5f);  // two seconds: the fade-out begins
    Steps(1, 0.25f);
    box.draw();
    EXPECT_FLOAT_EQ(label->drawn_alpha, 0.75f);
    // The fade-out scales the sunken value, not the full one: 0.5 x 0.75 = 0.375.
    EXPECT_FLOAT_EQ(box.background.alpha, 0.375f);
}

TEST_F(DescriptionBox, ZeroFadeTimesCountAsElapsed) {
    // Both fade times are left out and count as 0, so a plain division by them would give infinity
    // or NaN.
    Configure("{active_time = 0.1, alpha = 0.8, hide_alpha = 0.4}");
    box.show("abc");
    // The first fade is over at once, so the background starts at hide_alpha, not at 0.8.
    EXPECT_FLOAT_EQ(box.background_alpha(), 0.4f);
    // Three characters stay 0.3 s, so the fourth step is past the end. Even a fade of no length
    // holds its state until the next update, by then with a label alpha of 0.
    Steps(4, 0.1f);
    EXPECT_EQ(box.state, description_popup::kFadingOut);
    EXPECT_TRUE(std::isfinite(box.background_alpha()));
    EXPECT_EQ(box.label_alpha(), 0);
    Steps(1, 0.1f);
    EXPECT_EQ(box.state, description_popup::kHidden);
}

TEST_F(DescriptionBox, AnEmptyTextLeavesTheShownOneAndItsTimer) {
    Configure("{active_time = 1, fade_time = 1, text_w = 100, text_h = 20}");
    box.show("four");
    game_frame_time_set(0.25f);
    // Without an argument the step is the game frame time: 4 characters x 1 s less 0.25 leaves
    // 3.75.
    box.update();
    game_frame_time_set(0);
    box.show("");
    EXPECT_EQ(box.state, description_popup::kShown);
    EXPECT_FLOAT_EQ(box.timer, 3.75f);
    EXPECT_EQ(box.label.graphic_get()->GetText(), "four");
    // Hiding skips the fade-out and clears the timer.
    box.hide();
    EXPECT_EQ(box.state, description_popup::kHidden);
    EXPECT_EQ(box.timer, 0);
}

}  // namespace

// The credits roll on the real OpenGL device, headless, read back: a bracketed line shows in
// the header colour (the font tag's eight digits are red, green, blue, alpha), the plain lines
// in the font colour below it, and the roll moves with the clock and is back at its start after
// one period; it moves by whole pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/files/file_index.h"
#include "core/text/mini_vec_draw.h"
#include "core/text/text_graphic.h"
#include "game/windows/win_credits.h"
#include "tests/game/windows/screen_gl.h"

namespace {

using screen_gl::gNow;

constexpr char kCreditsText[] = "[HEADER]\nplain words\n";
constexpr int kPeriod = 10000;

class CreditsGl : public screen_gl::ScreenGl<320, 200> {
protected:
    void SetUp() override {
        ScreenGl::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        // The text drawer calibrates outside a frame, as start-up makes it.
        ASSERT_NE(KS50::TLhMiniVecDraw::Instance(), nullptr);
        KS50::RegisterMemoryFile("credits_gl.txt", kCreditsText, std::strlen(kCreditsText));
        OpenScreen({{win_credits::kTypeName, win_credits::ClassId()}});
        scripted_->script->DoLuaString(
            "win_credits{ name = 'credits', x = 0, y = 0, w = 320, h = 200, time = 10000,\n"
            "  fontsize = 20, file = 'credits_gl.txt', fontcolor = { 1, 1, 1 },\n"
            "  headercolor = { 1, 0, 0, 1 } }()\n");
        credits_ = static_cast<win_credits*>(scripted_->screen->FindChild("credits", -1));
    }
    void TearDown() override {
        CloseScreen();
        KS50::TLhMiniVecDraw::DestroyInstance();
        ScreenGl::TearDown();
    }

    std::vector<std::uint32_t> Frame() { return DrawFrame(); }

    // The rows holding pixels of a kind, top and bottom, and how many pixels.
    struct band {
        int top = 1 << 20, bottom = -1, count = 0;
    };
    template <class Kind>
    static band Find(const std::vector<std::uint32_t>& pixels, Kind kind) {
        band found;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const std::uint32_t p = pixels[y * kWidth + x];
                if (kind(int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF))) {
                    found.top = std::min(found.top, y);
                    found.bottom = std::max(found.bottom, y);
                    ++found.count;
                }
            }
        }
        return found;
    }
    static bool Red(int r, int g, int b) { return r > 200 && g < 60 && b < 60; }
    static bool White(int r, int g, int b) { return r > 200 && g > 200 && b > 200; }

    win_credits* credits_ = nullptr;
};

TEST_F(CreditsGl, TheHeaderShowsInItsColourAboveThePlainLinesAndTheRollLoops) {
    ASSERT_NE(credits_, nullptr);
    // The first frame starts the clock: the roll begins below the window, nothing shows.
    const std::vector<std::uint32_t> first = Frame();
    EXPECT_EQ(Find(first, Red).count, 0);
    EXPECT_EQ(Find(first, White).count, 0);
    KS50::TTextGraphic* graphic = credits_->text_get().graphic_get();
    ASSERT_NE(graphic, nullptr);
    EXPECT_FLOAT_EQ(graphic->GetScrollPosition(), 0);

    // Ten lines up: the header, after twelve empty lines, stands two lines below the first
    // line drawn, which is one line above the window.
    gNow += int(10 * 20 * kPeriod / credits_->scroll_length_get()) + 1;
    const std::vector<std::uint32_t> shown = Frame();
    EXPECT_NEAR(graphic->GetScrollPosition(), 10, 0.01);
    const band header = Find(shown, Red);
    const band plain = Find(shown, White);
    ASSERT_GT(header.count, 20);
    ASSERT_GT(plain.count, 20);
    EXPECT_LT(header.bottom, plain.top);
    EXPECT_GT(header.top, 15);

    // One whole period later the roll stands exactly where it stood.
    gNow += kPeriod;
    const std::vector<std::uint32_t> again = Frame();
    EXPECT_NEAR(graphic->GetScrollPosition(), 10, 0.01);
    EXPECT_EQ(Find(again, Red).top, header.top);
    EXPECT_EQ(Find(again, White).top, plain.top);
}

TEST_F(CreditsGl, TheRollMovesByWholePixelsSoEachGlyphIsScanConvertedOnlyOnce) {
    ASSERT_NE(credits_, nullptr);
    Frame();
    const float ms_per_pixel = kPeriod / credits_->scroll_length_get();
    const int shown_at = gNow + int(10 * 20 * ms_per_pixel) + 1;
    gNow = shown_at;
    Frame();
    const size_t glyphs = KS50::TLhMiniVecDraw::Instance()->GetCacheEntryCount();
    ASSERT_GT(glyphs, 0u);
    // Three pixels further in quarter pixels: at a fractional height every glyph would be
    // scan-converted anew at each new phase (and the glyph page uploaded again).
    for (int quarter = 1; quarter <= 12; ++quarter) {
        gNow = shown_at + int(float(quarter) * ms_per_pixel / 4);
        Frame();
    }
    EXPECT_EQ(KS50::TLhMiniVecDraw::Instance()->GetCacheEntryCount(), glyphs);
}

}  // namespace

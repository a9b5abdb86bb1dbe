// The progress application on the OpenGL device: only reached areas show their dot, picture,
// ripple and layout windows, and the ripple grows and fades in step for every area.
#include "game/windows/win_ipad_progress.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/game/windows/ipad_app_world.h"

namespace {

TEST(Ripple, StartsOpaqueAtItsSizeAndEndsTransparentAtThreeTimesIt) {
    struct row {
        float f;
        float alpha;
        float scale;
    };
    for (const row& r : {row{1, 1, 1}, row{0.5f, 0.5f, 2}, row{0, 0, 3}}) {
        const ripple_look look = ripple_at(r.f);
        EXPECT_FLOAT_EQ(look.alpha, r.alpha) << r.f;
        EXPECT_FLOAT_EQ(look.scale, r.scale) << r.f;
    }
}

// Two areas: the harbour (dot at 100, 120, picture at 100, 60) and the tower (400, 120 and
// 400, 60). The dot is 4 x 4 red, the ripple 10 x 10 white, the pictures 20 x 20 green.
std::string ProgressScript(const char* wave_time) {
    return std::string(
               "ipad = { progress_app = { dot_img = 'windows/ipad/dot.png',\n"
               "  dot_wave_img = 'windows/ipad/wave.png', dot_wave_time = ") +
           wave_time +
           ",\n"
           "  areas = {\n"
           "    harbour = { 100, 120, 'harbour', 'windows/ipad/area.png', 100, 60 },\n"
           "    tower = { 400, 120, 'tower', 'windows/ipad/area.png', 400, 60 } } } }\n"
           "win_ipad_progress{ name = 'ipad_app1', x = 0, y = 0, w = 640, h = 240,\n"
           "  Window{ name = 'ipad_app1_harbour_line', x = 0, y = 0, w = 10, h = 10 },\n"
           "  Window{ name = 'ipad_app1_harbour', x = 0, y = 0, w = 10, h = 10 },\n"
           "  Window{ name = 'ipad_app1_tower_line', x = 0, y = 0, w = 10, h = 10 },\n"
           "  Window{ name = 'ipad_app1_tower', x = 0, y = 0, w = 10, h = 10 } }()\n";
}

struct Progress : ipad_test::AppWorld {
    void SetUp() override {
        AppWorld::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        Picture("windows/ipad/dot.png", 4, 4, 255, 0, 0);
        Picture("windows/ipad/wave.png", 10, 10, 255, 255, 255);
        Picture("windows/ipad/area.png", 20, 20, 0, 255, 0);
        game_vars::get().active_places = {"mill", "harbour"};
    }
    win_ipad_progress* Open(const char* wave_time) {
        return AppWorld::Open<win_ipad_progress>(ProgressScript(wave_time), "ipad_app1");
    }
};

TEST_F(Progress, AnUnreachedAreaDrawsNothingAndHidesItsLayoutWindows) {
    win_ipad_progress* app = Open("1");
    ASSERT_NE(app, nullptr);
    ASSERT_EQ(app->areas().size(), 2u);
    EXPECT_TRUE(Shown("ipad_app1_harbour_line"));
    EXPECT_TRUE(Shown("ipad_app1_harbour"));
    EXPECT_FALSE(Shown("ipad_app1_tower_line"));
    EXPECT_FALSE(Shown("ipad_app1_tower"));
    const std::vector<std::uint32_t> frame = Frame(0);
    // The harbour: its picture, and the fresh ripple, opaque, over its dot.
    EXPECT_GT(Green(At(frame, 100, 60)), 200);
    EXPECT_GT(Blue(At(frame, 100, 120)), 200);
    EXPECT_GT(Blue(At(frame, 104, 124)), 200);
    EXPECT_EQ(At(frame, 106, 126), kBlack);
    // The tower: nothing at all.
    EXPECT_EQ(At(frame, 400, 60), kBlack);
    EXPECT_EQ(At(frame, 400, 120), kBlack);
    EXPECT_EQ(At(frame, 403, 123), kBlack);
}

TEST_F(Progress, TheRippleGrowsAndFadesOverItsTimeAndStaysOutWithoutOne) {
    struct row {
        const char* wave_time;
        float alpha;
        float scale;
        // The grey the ripple leaves 8 pixels right of the dot.
        int grey_low;
        int grey_high;
    };
    for (const row& r : {row{"1", 0.5f, 2, 100, 155}, row{"0", 0, 3, 0, 0}}) {
        SCOPED_TRACE(r.wave_time);
        win_ipad_progress* app = Open(r.wave_time);
        ASSERT_NE(app, nullptr);
        Frame(0);
        Frame(250);
        Frame(250);
        // A frame draws before its own tick: this one shows the half second ticked before it.
        const std::vector<std::uint32_t> frame = Frame(0);
        EXPECT_FLOAT_EQ(app->ripple().alpha, r.alpha);
        EXPECT_FLOAT_EQ(app->ripple().scale_x, r.scale);
        const int grey = Blue(At(frame, 108, 120));
        EXPECT_GE(grey, r.grey_low);
        EXPECT_LE(grey, r.grey_high);
        // Never wider than three times the ripple.
        EXPECT_EQ(At(frame, 116, 120), kBlack);
        // The dot shows through as far as the ripple lets it.
        EXPECT_GT(Red(At(frame, 100, 120)), 120);
        Close();
    }
}

}  // namespace

/*
 * Checks a view that shows part of a larger content through a frame of fixed size on the screen.
 * The zoom level runs from 0 to 1 and moves the factor in a straight line from 1 down to
 * min_factor; the view's size in content units is the frame's size divided by that factor. The
 * view origin is then limited so the view stays inside the content, which is why a test sets
 * position, sizes and zoom before the origin. Mapping a point subtracts the origin, multiplies by
 * the factor and, for screen points, adds the frame's corner.
 */
#include "game/model/ent_zoom_base.h"

#include <gtest/gtest.h>

namespace {

// A 400 x 300 frame centred at (500, 400) over a 1600 x 600 content.
struct ZoomView : ::testing::Test {
    // The frame's corner comes out at (500 - 200, 400 - 150) = (300, 250).
    void SetUp() override {
        view.pos_set(500, 400);
        view.size_set(400, 300);
        view.content_size_set(1600, 600);
    }
    ent_zoom_base view;
};

TEST_F(ZoomView, ContentSizeCentresTheView) {
    EXPECT_EQ(view.frame_left, 300);
    EXPECT_EQ(view.frame_top, 250);
    // Centred means half of what does not fit: (1600 - 400) / 2 = 600 and (600 - 300) / 2 = 150.
    // The smallest factor is the larger of 400 / 1600 and 300 / 600, hence 0.5.
    EXPECT_EQ(view.view_x, 600);
    EXPECT_EQ(view.view_y, 150);
    EXPECT_EQ(view.min_factor, 0.5f);
    EXPECT_EQ(view.factor, 1);
}

TEST_F(ZoomView, ZoomingOutShowsTheTighterDimensionWhole) {
    view.zoom_set(0);
    EXPECT_EQ(view.view_width, 400);
    EXPECT_EQ(view.view_height, 300);
    // The centre stays where content_size_set put it.
    EXPECT_EQ(view.view_x, 600);
    EXPECT_EQ(view.view_y, 150);
    view.zoom_set(1);
    EXPECT_EQ(view.factor, 0.5f);
    EXPECT_EQ(view.view_width, 800);
    EXPECT_EQ(view.view_height, 600);
    // The centre (800, 300) is kept while the view doubles in size, so the origin becomes 800 -
    // 400 and 300 - 300.
    EXPECT_EQ(view.view_x, 400);
    EXPECT_EQ(view.view_y, 0);
    view.zoom_set(0.5f);
    EXPECT_EQ(view.factor, 0.75f);
    EXPECT_NEAR(view.view_x + view.view_width / 2, 800, 1e-3);
    EXPECT_NEAR(view.view_y + view.view_height / 2, 300, 1e-3);
}

TEST_F(ZoomView, TheViewStaysInsideTheContent) {
    view.zoom_set(0);
    struct origin_case {
        float x, y, want_x, want_y;
    };
    // At factor 1 the origin may run from 0 to 1600 - 400 = 1200 across and to 600 - 300 = 300
    // down.
    const origin_case cases[] = {
        {-50, 2000, 0, 300},
        {100, 100, 100, 100},
        {1500, -10, 1200, 0},
    };
    for (const origin_case& c : cases) {
        view.origin_set(c.x, c.y);
        EXPECT_EQ(view.view_x, c.want_x) << c.x << "," << c.y;
        EXPECT_EQ(view.view_y, c.want_y) << c.x << "," << c.y;
    }
    view.center_on(1600, 0);
    EXPECT_EQ(view.view_x, 1200);
    EXPECT_EQ(view.view_y, 0);
    // A view larger than the content ends at its far edge.
    view.content_size_set(200, 100);
    // With a content of 200 x 100 the far limits are 200 - 400 and 100 - 300, both -200, and they
    // win over the lower limit of 0.
    view.origin_set(0, 0);
    EXPECT_EQ(view.view_x, -200);
    EXPECT_EQ(view.view_y, -200);
}

TEST_F(ZoomView, MapsContentPointsToTheScreen) {
    view.zoom_set(1);
    float vx = 0, vy = 0;
    // Zoomed out fully the origin is (400, 0), so x is (500 - 400) * 0.5 = 50.
    view.world_to_view(500, 100, vx, vy);
    EXPECT_EQ(vx, 50);
    EXPECT_EQ(vy, 50);
    view.world_to_screen(500, 100, vx, vy);
    EXPECT_EQ(vx, 350);
    EXPECT_EQ(vy, 300);
}

TEST_F(ZoomView, ScreenAndWorldPointsRoundTripAtEveryLevelAndFramePlace) {
    struct zoom_case {
        float z, frame_x, frame_y, origin_x, origin_y;
        float world_x, world_y, screen_x, screen_y;
    };
    // Frame 400 x 300; factors 1, 0.75 and 0.5.
    const zoom_case cases[] = {
        {0, 500, 400, 600, 150, 800, 300, 500, 400},   {0, 200, 150, 0, 0, 0, 0, 0, 0},
        {0.5f, 500, 400, 100, 60, 500, 100, 600, 280}, {1, 500, 400, 400, 0, 500, 100, 350, 300},
        {1, 0, 0, 800, 0, 1600, 600, 200, 150},
    };
    for (const zoom_case& c : cases) {
        // Moving the entity moves the frame with it.
        view.pos_set(c.frame_x, c.frame_y);
        // Zoom comes before the origin because the origin's limits depend on the view's size. In
        // the third case x is (500 - 100) * 0.75 + 300 = 600.
        view.zoom_set(c.z);
        view.origin_set(c.origin_x, c.origin_y);
        EXPECT_EQ(view.frame_left, c.frame_x - 200) << c.z;
        float sx = 0, sy = 0;
        view.world_to_screen(c.world_x, c.world_y, sx, sy);
        EXPECT_FLOAT_EQ(sx, c.screen_x) << c.z << " " << c.frame_x;
        EXPECT_FLOAT_EQ(sy, c.screen_y) << c.z << " " << c.frame_x;
        float wx = 0, wy = 0;
        view.screen_to_world(sx, sy, wx, wy);
        EXPECT_NEAR(wx, c.world_x, 1e-3) << c.z;
        EXPECT_NEAR(wy, c.world_y, 1e-3) << c.z;
        // The frame's corner shows the view origin.
        view.view_to_world(0, 0, wx, wy);
        EXPECT_EQ(wx, view.view_x);
        EXPECT_EQ(wy, view.view_y);
    }
}

// A missing content or frame size leaves no ratio to zoom by, so the factor stays 1 even at level
// 1.
TEST(ZoomViewEmpty, NoContentOrFrameKeepsFactorOne) {
    ent_zoom_base no_content;
    no_content.size_set(400, 300);
    no_content.zoom_set(1);
    EXPECT_EQ(no_content.factor, 1);
    EXPECT_EQ(no_content.view_width, 400);

    ent_zoom_base no_frame;
    no_frame.content_size_set(1600, 600);
    no_frame.zoom_set(1);
    EXPECT_EQ(no_frame.factor, 1);
    EXPECT_EQ(no_frame.view_width, 0);

    // A level outside 0..1 is held at the nearer end.
    ent_zoom_base view;
    view.size_set(400, 300);
    view.content_size_set(1600, 600);
    view.zoom_set(3);
    EXPECT_EQ(view.zoom, 1);
    EXPECT_EQ(view.factor, 0.5f);
}

}  // namespace

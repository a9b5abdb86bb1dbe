#include "port/window/letterbox.h"

#include <gtest/gtest.h>

namespace port {
namespace {

TEST(LetterboxBackBuffer, TakesTheDesktopAspectBeyondTheTolerance) {
    struct Case {
        Size desktop;
        Size game;
        Size expected;
    };
    const Case cases[] = {
        {{1920, 1080}, {1024, 768}, {1365, 768}},  // wider desktop: widened, rounded down
        {{1280, 1024}, {1024, 768}, {1024, 819}},  // taller desktop: heightened
        {{1152, 864}, {1024, 768}, {1024, 768}},   // same aspect
        {{1024, 768}, {1024, 768}, {1024, 768}},
        {{1280, 800}, {1024, 768}, {1228, 768}},   // 1.6 against 1.333
        {{1366, 1000}, {1024, 768}, {1024, 768}},  // 1.366: within 0.05 of 1.333
        {{0, 0}, {1024, 768}, {1024, 768}},        // unknown desktop: unchanged
    };
    for (const Case& c : cases) {
        const Size got = LetterboxBackBuffer(c.desktop, c.game);
        EXPECT_EQ(got, c.expected) << c.desktop.width << "x" << c.desktop.height << " gave "
                                   << got.width << "x" << got.height;
    }
}

TEST(LetterboxOffset, IsHalfTheDifferenceAndNeverNegative) {
    EXPECT_EQ(LetterboxOffset({1365, 768}, {1024, 768}), (Point{170, 0}));
    EXPECT_EQ(LetterboxOffset({1024, 819}, {1024, 768}), (Point{0, 25}));
    EXPECT_EQ(LetterboxOffset({800, 768}, {1024, 768}), (Point{0, 0}));
    EXPECT_EQ(LetterboxOffset({800, 900}, {1024, 768}), (Point{0, 66}));
}

TEST(ViewGeometry, PlacesTheBackBufferScaledAndCentredInTheDrawable) {
    struct Case {
        Size backBuffer;
        Size drawable;
        Rect present;
    };
    const Case cases[] = {
        {{1024, 768}, {1024, 768}, {0, 0, 1024, 768}},
        {{1024, 768}, {2048, 1536}, {0, 0, 2048, 1536}},
        {{1365, 768}, {1920, 1080}, {0, 0, 1920, 1080}},
        {{1024, 768}, {1920, 1080}, {240, 0, 1440, 1080}},  // pillar-boxed
        {{1024, 768}, {1024, 1000}, {0, 116, 1024, 768}},   // letter-boxed
    };
    for (const Case& c : cases) {
        const ViewGeometry g({1024, 768}, c.backBuffer, c.drawable, c.drawable);
        EXPECT_EQ(g.PresentRect(), c.present) << c.drawable.width << "x" << c.drawable.height;
    }
}

TEST(ViewGeometry, MapsWindowPointsBackIntoGameSpace) {
    // Game 1024 x 768 in a letterboxed 1365 x 768 back buffer shown on a 1920 x 1080 screen
    // whose window reports points at half the pixel density.
    const ViewGeometry fullScreen({1024, 768}, {1365, 768}, {960, 540}, {1920, 1080});
    // A plain window, one to one.
    const ViewGeometry plain({1024, 768}, {1024, 768}, {1024, 768}, {1024, 768});
    // A 1024 x 768 back buffer pillar-boxed into a 1920 x 1080 window.
    const ViewGeometry boxed({1024, 768}, {1024, 768}, {1920, 1080}, {1920, 1080});
    struct Case {
        const ViewGeometry* geometry;
        double x, y;
        Point buffer;
        Point game;
    };
    const Case cases[] = {
        {&plain, 0, 0, {0, 0}, {0, 0}},
        {&plain, 1023.5, 767.9, {1023, 767}, {1023, 767}},
        {&fullScreen, 0, 0, {0, 0}, {-170, 0}},
        {&fullScreen, 480, 270, {682, 384}, {512, 384}},  // screen centre is game centre
        {&fullScreen, 959, 539, {1363, 766}, {1193, 766}},
        {&boxed, 240, 0, {0, 0}, {0, 0}},
        {&boxed, 100, 540, {-100, 384}, {-100, 384}},  // on the bar: outside the picture
        {&boxed, 1679, 1079, {1023, 767}, {1023, 767}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.geometry->WindowToBuffer(c.x, c.y), c.buffer) << c.x << "," << c.y;
        EXPECT_EQ(c.geometry->WindowToGame(c.x, c.y), c.game) << c.x << "," << c.y;
    }
}

TEST(ViewGeometry, WarpTargetMapsBackToTheSamePixel) {
    const ViewGeometry g({1024, 768}, {1365, 768}, {960, 540}, {1920, 1080});
    for (const Point p : {Point{0, 0}, Point{170, 10}, Point{700, 400}, Point{1364, 767}}) {
        const Point window = g.BufferToWindow(p.x, p.y);
        const Point back = g.WindowToBuffer(window.x + 0.5, window.y + 0.5);
        // One point covers about 1.4 back-buffer pixels here, so the round trip lands on the
        // pixel or its neighbour.
        EXPECT_LE(std::abs(back.x - p.x), 1) << p.x;
        EXPECT_LE(std::abs(back.y - p.y), 1) << p.y;
    }
}

TEST(ViewGeometry, WithoutAWindowMapsOneToOne) {
    const ViewGeometry g({1024, 768}, {}, {}, {});
    EXPECT_EQ(g.BackBuffer(), (Size{1024, 768}));
    EXPECT_EQ(g.WindowToGame(12.7, 40.2), (Point{12, 40}));
}

}  // namespace
}  // namespace port

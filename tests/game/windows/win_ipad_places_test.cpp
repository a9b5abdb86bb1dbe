// The places application's page turning: the page it opens on, turns at the ends and during a
// slide, and where the two page sets stand while a page slides; then the application itself on
// the OpenGL device, its pages read back.
#include "game/windows/win_ipad_places.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/text/text_graphic.h"
#include "tests/game/windows/ipad_app_world.h"

namespace {

using KS50::TString;

const std::vector<TString> kThree = {"harbour", "mill", "tower"};

TEST(PlacesPager, OpensOnThePlaceVisitedLastElseOnTheLastPage) {
    struct row {
        std::vector<TString> visited;
        const char* last;
        int page;
    };
    const row rows[] = {
        {kThree, "mill", 1},
        {kThree, "tower", 2},
        {kThree, "cellar", 2},  // not in the list
        {kThree, "", 2},
        {{"mill", "mill"}, "mill", 0},
        {{}, "mill", places_pager::kNoPage},
    };
    for (const row& r : rows) {
        EXPECT_EQ(places_pager::start_page(r.visited, r.last), r.page) << r.last;
    }
}

TEST(PlacesPager, ShowsOnlyAPageThatExists) {
    places_pager pager;
    EXPECT_FALSE(pager.show(places_pager::kNoPage, 0));
    EXPECT_FALSE(pager.show(3, 3));
    EXPECT_EQ(pager.page, 0);
    pager.current_set = 2;
    pager.direction = 1;
    ASSERT_TRUE(pager.show(2, 3));
    EXPECT_EQ(pager.page, 2);
    EXPECT_EQ(pager.current_set, 1);
    EXPECT_EQ(pager.direction, 0);
}

TEST(PlacesPager, TurnsStopAtTheEndsAndWhileASlideRuns) {
    places_pager pager;
    pager.slide.range_set(0.5f, 0);
    ASSERT_TRUE(pager.show(0, 3));
    EXPECT_FALSE(pager.prev());  // the first page
    ASSERT_TRUE(pager.next(3));
    EXPECT_EQ(pager.page, 1);
    EXPECT_EQ(pager.current_set, 2);
    EXPECT_EQ(pager.direction, 1);
    EXPECT_TRUE(pager.sliding());
    // Pressed again during the slide: ignored, in both directions.
    EXPECT_FALSE(pager.next(3));
    EXPECT_FALSE(pager.prev());
    EXPECT_EQ(pager.page, 1);
    EXPECT_EQ(pager.current_set, 2);
    EXPECT_FALSE(pager.tick(0.3f));
    EXPECT_TRUE(pager.tick(0.3f));  // the frame the slide ends
    EXPECT_FALSE(pager.sliding());
    ASSERT_TRUE(pager.next(3));
    EXPECT_EQ(pager.current_set, 1);
    pager.tick(1);
    EXPECT_FALSE(pager.next(3));  // the last page
    ASSERT_TRUE(pager.prev());
    EXPECT_EQ(pager.page, 1);
    EXPECT_EQ(pager.direction, 2);
}

TEST(PlacesPager, PagesStandHalfTheDistanceApartHalfwayThroughASlide) {
    struct row {
        bool forward;
        float current;
        float other;
    };
    for (const row& r : {row{true, 200, -200}, row{false, -200, 200}}) {
        places_pager pager;
        pager.slide_dx = 400;
        pager.slide.range_set(1, 0);
        ASSERT_TRUE(pager.show(1, 3));
        ASSERT_TRUE(r.forward ? pager.next(3) : pager.prev());
        // The new page starts a whole distance away, the old one where it stood.
        EXPECT_FLOAT_EQ(pager.offset(pager.current_set), r.current * 2);
        EXPECT_FLOAT_EQ(pager.offset(pager.other_set()), 0);
        pager.tick(0.5f);
        EXPECT_FLOAT_EQ(pager.offset(pager.current_set), r.current) << r.forward;
        EXPECT_FLOAT_EQ(pager.offset(pager.other_set()), r.other) << r.forward;
        pager.tick(0.5f);
        EXPECT_FLOAT_EQ(pager.offset(pager.current_set), 0);
    }
}

TEST(PlacesPager, AZeroSlideTimeTurnsAtOnce) {
    places_pager pager;
    pager.slide_dx = 400;
    ASSERT_TRUE(pager.show(0, 2));
    ASSERT_TRUE(pager.next(2));
    EXPECT_FALSE(pager.sliding());
    EXPECT_EQ(pager.page, 1);
    EXPECT_FLOAT_EQ(pager.offset(pager.current_set), 0);
    EXPECT_TRUE(pager.prev());
}

// Three places, each a 40 x 40 picture of its own colour at (320, 120); a slide takes one
// second and moves a page 200 pixels.
constexpr const char* kPlaces =
    "ipad = { places_app = { slide_time = 1, slide_dx = 200, place_img_x = 320,\n"
    "  place_img_y = 120, text_w = 200, text_h = 20, text_size = 12, text_x = 320,\n"
    "  text_y = 220, title_w = 200, title_h = 20, title_size = 12, title_x = 320,\n"
    "  title_y = 20 } }\n"
    "places = { harbour = { 'harbour.png' }, mill = { 'mill.png' }, tower = { 'tower.png' } }\n"
    "win_ipad_places{ name = 'ipad_app2', x = 0, y = 0, w = 640, h = 240,\n"
    "  Window{ name = 'ipad_app2_prev', x = 0, y = 0, w = 10, h = 10 },\n"
    "  Window{ name = 'ipad_app2_next', x = 20, y = 0, w = 10, h = 10 } }()\n";

struct Places : ipad_test::AppWorld {
    void SetUp() override {
        AppWorld::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        Picture("windows/ipad/places/harbour.png", 40, 40, 255, 0, 0);
        Picture("windows/ipad/places/mill.png", 40, 40, 0, 255, 0);
        Picture("windows/ipad/places/tower.png", 40, 40, 0, 0, 255);
    }
    win_ipad_places* Open(std::vector<TString> visited, const char* last) {
        game_vars::get().active_places = std::move(visited);
        game_vars::get().last_place_visited = last;
        return AppWorld::Open<win_ipad_places>(kPlaces, "ipad_app2");
    }
    // The colour that fills most of a 40-pixel picture centred at x, as 'r', 'g', 'b', or '-'
    // for none.
    static char ColourAt(const std::vector<std::uint32_t>& pixels, int x) {
        const std::uint32_t p = At(pixels, x, 120);
        if (Red(p) > 200 && Green(p) < 40 && Blue(p) < 40) {
            return 'r';
        }
        if (Green(p) > 200 && Red(p) < 40 && Blue(p) < 40) {
            return 'g';
        }
        if (Blue(p) > 200 && Red(p) < 40 && Green(p) < 40) {
            return 'b';
        }
        return p == kBlack ? '-' : '?';
    }
};

TEST_F(Places, OpensOnThePlaceVisitedLastElseOnTheLastPlace) {
    struct row {
        const char* last;
        int page;
        char colour;
        bool prev_shown;
        bool next_shown;
    };
    for (const row& r : {row{"mill", 1, 'g', true, true}, row{"cellar", 2, 'b', true, false},
                         row{"harbour", 0, 'r', false, true}}) {
        SCOPED_TRACE(r.last);
        win_ipad_places* app = Open({"harbour", "mill", "tower"}, r.last);
        ASSERT_NE(app, nullptr);
        EXPECT_EQ(app->pager().page, r.page);
        EXPECT_EQ(Shown("ipad_app2_prev"), r.prev_shown);
        EXPECT_EQ(Shown("ipad_app2_next"), r.next_shown);
        EXPECT_EQ(ColourAt(Frame(0), 320), r.colour);
        Close();
    }
}

TEST_F(Places, OnePlaceHidesBothArrows) {
    win_ipad_places* app = Open({"harbour"}, "harbour");
    ASSERT_NE(app, nullptr);
    EXPECT_FALSE(Shown("ipad_app2_prev"));
    EXPECT_FALSE(Shown("ipad_app2_next"));
    Lua("ipad_places_next() ipad_places_prev()");
    EXPECT_EQ(app->pager().page, 0);
    EXPECT_FALSE(app->pager().sliding());
}

TEST_F(Places, ATurnSlidesBothPagesAndTheNewOneEndsInPlace) {
    win_ipad_places* app = Open({"harbour", "mill", "tower"}, "harbour");
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(ColourAt(Frame(0), 320), 'r');
    Lua("ipad_places_next()");
    EXPECT_TRUE(Shown("ipad_app2_prev"));
    Frame(250);
    // Halfway: the new page 100 pixels right of its place, the old one 100 left of its own.
    const std::vector<std::uint32_t> halfway = Frame(250);
    EXPECT_EQ(ColourAt(halfway, 420), 'g');
    EXPECT_EQ(ColourAt(halfway, 220), 'r');
    EXPECT_EQ(ColourAt(halfway, 320), '-');
    // Pressed again during the slide: nothing turns.
    Lua("ipad_places_next()");
    EXPECT_EQ(app->pager().page, 1);
    Frame(250);
    // The frame the slide runs out leaves the page at its place, not one step short of it.
    const std::vector<std::uint32_t> after = Frame(250);
    EXPECT_FALSE(app->pager().sliding());
    EXPECT_EQ(ColourAt(after, 302), 'g');
    EXPECT_EQ(ColourAt(after, 337), 'g');
    EXPECT_EQ(ColourAt(after, 345), '-');
    EXPECT_EQ(ColourAt(after, 220), '-');
    // Back again, from the left.
    Lua("ipad_places_prev()");
    Frame(250);
    const std::vector<std::uint32_t> back = Frame(250);
    EXPECT_EQ(ColourAt(back, 220), 'r');
    EXPECT_EQ(ColourAt(back, 420), 'g');
}

TEST_F(Places, AVisitedPlaceWithoutAPictureKeepsItsTextsAndIsLoggedOnce) {
    win_ipad_places* app = Open({"harbour", "cellar"}, "cellar");
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(ColourAt(Frame(0), 320), '-');
    win_ipad_places::page_set& page = app->set_get(app->pager().current_set);
    ASSERT_NE(page.title.graphic_get(), nullptr);
    EXPECT_EQ(page.title.graphic_get()->GetText(), "ipad_places_title_cellar");
    EXPECT_EQ(page.text.graphic_get()->GetText(), "ipad_places_text_cellar");
    Lua("ipad_places_prev()");
    Frame(300);
    Frame(300);
    Frame(300);
    Frame(300);
    Lua("ipad_places_next()");
    EXPECT_EQ(app->pager().page, 1);
    int lines = 0;
    for (const std::string& line : log_lines) {
        lines += line.find("cellar") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(lines, 1);
}

}  // namespace

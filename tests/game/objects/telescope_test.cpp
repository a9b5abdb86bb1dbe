// The telescope over a real stars file: the match and what breaks it, the view following the
// pointer axis by axis inside the sky area, the hide area and the pointer, the constellation
// choice and its peephole scale, the sky's filling stars, and the three messages.
#include <gtest/gtest.h>

#include <cmath>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "game/flow/board.h"
#include "game/flow/cursor_manager.h"
#include "game/model/mouse_state.h"
#include "game/model/screen_metrics.h"
#include "game/objects/message_mngr_realm.h"
#include "game/objects/obj_tele.h"
#include "platform/platform.h"
#include "tests/game/objects/effect_world.h"

namespace {

// "cup" (centre 110, 110; peephole twice the size) and "kite" (centre 415, 310); the pointer
// hides above y 600.
constexpr const char* kStars =
    "rand_scale_min = 1 rand_scale_max = 2 alpha_min = 0.2 alpha_max = 1 alpha_time = 2 "
    "stars_conf = { {name = 'cup', peephole_scale = 2, stars = {{100, 100}, {120, 100}, "
    "{110, 130}}}, {name = 'kite', stars = {{400, 300}, {430, 320}}}, {name = 'none', stars = "
    "{}} } "
    "hide_cursor_area = {{0, 0}, {1024, 0}, {1024, 600}, {0, 600}} "
    "tolerance_x = 5 tolerance_y = 5 peephole_default = 'user:hole.png' peephole_radius = 40 ";

struct Telescope : game_test::effect_world {
    void SetUp() override {
        effect_world::SetUp();
        Picture("star.png", 4, 4);
        Picture("hole.png", 80, 80);
        Picture("quarter.png", 10, 10);
        screen_metrics_set(1024, 768);
        game.setup(script, std::make_unique<message_mngr_realm>(&game.registry));
        for (message* m : std::initializer_list<message*>{&follow, &constellation, &matching}) {
            game.messages()->add(m);
        }
        cursor_manager::get().set_cursor(cursor_manager::kSystemPointer);
        mouse_state::get().reset();
    }
    void TearDown() override {
        tele.reset();
        mouse_state::get().reset();
        cursor_manager::get().set_cursor(cursor_manager::kSystemPointer);
        effect_world::TearDown();
    }

    obj_tele& Build(const std::string& extra = "", const char* constellation = "") {
        return BuildFrom(std::string(kStars) + extra, constellation);
    }
    // A telescope over that stars file.
    obj_tele& BuildFrom(const std::string& stars_file, const char* constellation = "") {
        WriteUserFile("stars.lua", stars_file);
        tele = std::make_unique<obj_tele>();
        tele->name = "scope";
        tele->owner_board = &game;
        tele->registry = &game.registry;
        game.registry.add(nullptr, tele.get());
        tele->stars = "user:stars.lua";
        tele->star = "user:star.png";
        tele->mask_file = "user:quarter.png";
        tele->cur_cons_name = constellation;
        tele->active = true;
        tele->init();
        return *tele;
    }
    void Draw() {
        Drawn([&] { tele->draw(); });
    }
    void Pointer(float px, float py) {
        mouse_state::get().move(px, py);
        tele->update();
    }
    static int PointerId() { return cursor_manager::get().current(); }
    std::string Send(const char* name, const std::string& args) {
        script.DoLuaString(("args = " + args).c_str());
        std::unique_ptr<KS50::TLuaTable> table = script.GetGlobalTable("args");
        return game.messages()->send(name, "scope", *table).CStr();
    }

    KS50::TScript script;
    board_2d game;
    msg_follow_mouse follow;
    msg_constellation_set constellation;
    msg_matching matching;
    std::unique_ptr<obj_tele> tele;
};

TEST_F(Telescope, TheSkyHoldsEveryConstellationsStarsAndIgnoresOneWithout) {
    obj_tele& t = Build();
    EXPECT_EQ(t.sky.size(), 5u);
    EXPECT_EQ(t.constellations.size(), 2u);
    EXPECT_EQ(t.constellations.count("none"), 0u);
    EXPECT_EQ(Logged("telescope: user:stars.lua: constellation \"none\" has no stars; left out"),
              1);
    const tele_constellation& cup = t.constellations.at("cup");
    EXPECT_FLOAT_EQ(cup.centre_x, 110);
    EXPECT_FLOAT_EQ(cup.centre_y, 110);
    for (const tele_star& s : t.sky) {
        EXPECT_GE(s.scale, 1);
        EXPECT_LT(s.scale, 2);
    }
    // Init: the view in the middle of the screen, following, the pointer hidden.
    EXPECT_FLOAT_EQ(t.view_x, 512);
    EXPECT_FLOAT_EQ(t.view_y, 384);
    EXPECT_TRUE(t.following);
    EXPECT_TRUE(t.pointer_hidden);
    EXPECT_EQ(PointerId(), cursor_manager::kNoPointer);
}

TEST_F(Telescope, FillingStarsFallInTheirRangeAndAnEmptyRangeAddsNone) {
    // The y range ends where the x range does: one key serves both.
    obj_tele& t = Build("filling_stars = 50 stars_x_min = 200 stars_x_max = 260 stars_y_min = 250");
    ASSERT_EQ(t.sky.size(), 55u);
    for (size_t i = 5; i < t.sky.size(); ++i) {
        EXPECT_GE(t.sky[i].x, 200);
        EXPECT_LT(t.sky[i].x, 260);
        EXPECT_GE(t.sky[i].y, 250);
        EXPECT_LT(t.sky[i].y, 260);
        EXPECT_EQ(t.sky[i].x, static_cast<int>(t.sky[i].x));
    }
    obj_tele& empty =
        Build("filling_stars = 50 stars_x_min = 200 stars_x_max = 260 stars_y_min = 260");
    EXPECT_EQ(empty.sky.size(), 5u);
}

TEST_F(Telescope, FillingStarsKeepClearOfTheConstellationsSoTheyStillMatch) {
    // 400 filling stars over the cup's square (90 to 140 both ways): drawn anywhere, several
    // would fall in its stars' tolerance boxes and no view could match the cup.
    obj_tele& t =
        Build("filling_stars = 400 stars_x_min = 90 stars_x_max = 140 stars_y_min = 90", "cup");
    ASSERT_GT(t.sky.size(), 5u);
    for (size_t i = 5; i < t.sky.size(); ++i) {
        for (size_t own = 0; own < 5; ++own) {
            EXPECT_TRUE(std::fabs(t.sky[i].x - t.sky[own].x) > 10 ||
                        std::fabs(t.sky[i].y - t.sky[own].y) > 10)
                << "filling star at " << t.sky[i].x << ", " << t.sky[i].y;
        }
    }
    t.follow_mouse_set(false);
    // At the cup's centre and anywhere within the tolerance of it.
    for (const float offset : {0.0f, 5.0f, -5.0f}) {
        t.view_x = 110 + offset;
        t.view_y = 110 - offset;
        Draw();
        EXPECT_TRUE(t.matching) << offset;
    }
}

// The dome's own sky and area: every constellation can be matched by a player, since the
// view, following the pointer, reaches each one's middle (the sky area less the peephole's
// scaled radius, inside the hide area) and rests there on a match.
TEST_F(Telescope, EveryConstellationOfTheDomeLiesWithinThePeepholesReach) {
    // The test data folder is tests/data of the source tree.
    const std::filesystem::path assets =
        std::filesystem::path(KS50_TEST_DATA).parent_path().parent_path() / "assets";
    const auto text_of = [](const std::filesystem::path& file) {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    script.DoLuaString(text_of(assets / "scenes/observatory_dome/scene.lua").c_str());
    script.DoLuaString(
        "for _, entry in ipairs(level) do if entry.kind == 'telescope' then dome = entry end end");
    std::unique_ptr<KS50::TLuaTable> dome = script.GetGlobalTable("dome");
    ASSERT_TRUE(dome);
    const std::string stars = text_of(assets / dome->GetString("stars", "").CStr());
    ASSERT_FALSE(stars.empty());
    obj_tele& t = BuildFrom(stars);
    t.area_x1 = static_cast<float>(dome->GetNumber("area_x1_rational", 0));
    t.area_y1 = static_cast<float>(dome->GetNumber("area_y1_rational", 0));
    t.area_x2 = static_cast<float>(dome->GetNumber("area_x2_rational", 1024));
    t.area_y2 = static_cast<float>(dome->GetNumber("area_y2_rational", 768));
    ASSERT_GE(t.constellations.size(), 2u);
    for (const auto& [name, constellation] : t.constellations) {
        SCOPED_TRACE(name.CStr());
        t.constellation_set(name);
        t.follow_mouse_set(true);
        Pointer(constellation.centre_x, constellation.centre_y);
        EXPECT_FLOAT_EQ(t.view_x, constellation.centre_x);
        EXPECT_FLOAT_EQ(t.view_y, constellation.centre_y);
        Draw();
        EXPECT_TRUE(t.matching);
        EXPECT_FALSE(t.following);
    }
}

TEST_F(Telescope, AnExtraStarInAToleranceBoxBreaksTheMatch) {
    obj_tele& t = Build("", "cup");
    t.follow_mouse_set(false);
    t.view_x = t.view_y = 110;
    Draw();
    EXPECT_TRUE(t.matching);
    EXPECT_EQ(Send("matching?", "{}"), "true");

    // One sky star inside (100, 100)'s box: four pairs for three stars.
    t.sky.push_back({103, 96, 1});
    Draw();
    EXPECT_FALSE(t.matching);
    // Just outside the box it counts for nothing.
    t.sky.back() = {106, 96, 1};
    Draw();
    EXPECT_TRUE(t.matching);
    // Not following, the view stays where it was.
    EXPECT_FLOAT_EQ(t.view_x, 110);
    EXPECT_FALSE(t.following);
}

TEST_F(Telescope, AMatchWhileFollowingSnapsStopsFollowingAndShowsThePointer) {
    obj_tele& t = Build("", "kite");
    Pointer(418, 313);  // within the tolerance of both stars
    EXPECT_EQ(PointerId(), cursor_manager::kNoPointer);
    Draw();
    EXPECT_TRUE(t.matching);
    EXPECT_FLOAT_EQ(t.view_x, 415);
    EXPECT_FLOAT_EQ(t.view_y, 310);
    EXPECT_FALSE(t.following);
    EXPECT_EQ(PointerId(), cursor_manager::kSystemPointer);
    // Following no more: the pointer moves, the view does not; the match holds.
    Pointer(600, 200);
    Draw();
    EXPECT_FLOAT_EQ(t.view_x, 415);
    EXPECT_EQ(Send("matching?", "{}"), "true");
    // "follow_mouse" takes it up again.
    Send("follow_mouse", "{follow = true}");
    EXPECT_TRUE(t.following);
    Pointer(600, 200);
    EXPECT_FLOAT_EQ(t.view_x, 600);
}

TEST_F(Telescope, TheViewStopsAtTheSkyAreaAxisByAxis) {
    obj_tele& t = Build("", "cup");  // a peephole radius of 40 x 2
    t.area_x1 = 100;
    t.area_y1 = 50;
    t.area_x2 = 900;
    t.area_y2 = 590;
    const struct {
        float px, py;
        float vx, vy;
    } moves[] = {
        {500, 300, 500, 300}, {150, 300, 500, 300},  // too near the left edge: x stays, y follows
        {180, 200, 180, 200},                        // exactly 80 in
        {820, 120, 820, 200},                        // too near the top
        {821, 150, 820, 150}, {600, 511, 600, 150},  // too near the bottom
    };
    for (const auto& m : moves) {
        Pointer(m.px, m.py);
        EXPECT_FLOAT_EQ(t.view_x, m.vx) << m.px << ", " << m.py;
        EXPECT_FLOAT_EQ(t.view_y, m.vy) << m.px << ", " << m.py;
    }
    // Without a constellation the peephole is its own size: 40 from the edge will do.
    t.constellation_set("");
    Pointer(150, 300);
    EXPECT_FLOAT_EQ(t.view_x, 150);
}

TEST_F(Telescope, ThePointerHidesOnlyInsideTheHideArea) {
    obj_tele& t = Build();
    Pointer(300, 300);
    EXPECT_EQ(PointerId(), cursor_manager::kNoPointer);
    Pointer(300, 700);  // below the hide area: shown, and the view stays
    EXPECT_EQ(PointerId(), cursor_manager::kSystemPointer);
    EXPECT_FALSE(t.pointer_hidden);
    EXPECT_FLOAT_EQ(t.view_y, 300);
    Pointer(350, 500);
    EXPECT_EQ(PointerId(), cursor_manager::kNoPointer);
    EXPECT_TRUE(t.pointer_hidden);
    EXPECT_FLOAT_EQ(t.view_x, 350);
}

// An entity under the pointer that asks for no pointer (the dome's sky) selects none; outside
// the hide area, and once the telescope follows no more, the system pointer comes back, which
// leaves an entity hovered afterwards free to select its own.
TEST_F(Telescope, OutsideTheHideAreaAndAfterAMatchThePointerNeverStaysNone) {
    obj_tele& t = Build();
    t.pointer_hidden = false;  // as built while its level loaded: the pointer never hidden here
    cursor_manager::get().set_cursor(cursor_manager::kNoPointer);
    Pointer(300, 700);
    EXPECT_EQ(PointerId(), cursor_manager::kSystemPointer);
    EXPECT_EQ(cursor_manager::get().applied(), cursor_manager::kSystemPointer);

    Pointer(300, 300);
    EXPECT_EQ(PointerId(), cursor_manager::kNoPointer);  // inside: hidden by the telescope
    t.follow_mouse_set(false);
    cursor_manager::get().set_cursor(cursor_manager::kNoPointer);
    Pointer(310, 300);  // inside the area, but following no more
    EXPECT_EQ(PointerId(), cursor_manager::kSystemPointer);
}

TEST_F(Telescope, ThePointerHidesExactlyWhileTheTelescopesSceneIsShown) {
    std::vector<std::string> system;
    cursor_manager& cursor = cursor_manager::get();
    cursor.system_pointer_set([&system](bool shown) { system.push_back(shown ? "show" : "hide"); });
    cursor.update();  // the system pointer shows
    scene* sky = game.create_scene("sky");
    game.create_scene("hall");
    game.restore_current_scene("hall");
    system.clear();

    // Built with its level while the hall is shown: the hall keeps its pointer.
    WriteUserFile("stars.lua", kStars);
    tele = std::make_unique<obj_tele>();
    tele->owner_board = &game;
    tele->scene_record = sky;
    tele->stars = "user:stars.lua";
    tele->star = "user:star.png";
    tele->mask_file = "user:quarter.png";
    tele->init();
    cursor.update();
    EXPECT_EQ(PointerId(), cursor_manager::kSystemPointer);
    EXPECT_FALSE(tele->pointer_hidden);
    EXPECT_EQ(system, std::vector<std::string>{});

    // Its own scene shown: hidden, the system pointer too although no "invisible" picture
    // exists.
    game.restore_current_scene("sky");
    Pointer(300, 300);
    cursor.update();
    EXPECT_TRUE(tele->pointer_hidden);
    EXPECT_EQ(system, std::vector<std::string>{"hide"});

    // Left (a scene change shows the system pointer) and entered again: hidden again.
    cursor.set_cursor(cursor_manager::kSystemPointer);
    game.restore_current_scene("hall");
    cursor.update();
    EXPECT_EQ(system, (std::vector<std::string>{"hide", "show"}));
    game.restore_current_scene("sky");
    Pointer(310, 300);
    cursor.update();
    EXPECT_EQ(system, (std::vector<std::string>{"hide", "show", "hide"}));

    tele.reset();
    cursor.system_pointer_set([](bool shown) {
        if (KS50::TPlatform* platform = KS50::TPlatform::Get()) {
            platform->ShowCursor(shown);
        }
    });
}

TEST_F(Telescope, AMissingStarPictureIsLoggedAndTheSkyGoesOn) {
    WriteUserFile("stars.lua", kStars);
    tele = std::make_unique<obj_tele>();
    tele->owner_board = &game;
    tele->stars = "user:stars.lua";
    tele->star = "nothere.png";
    tele->mask_file = "user:quarter.png";
    tele->init();
    EXPECT_EQ(tele->star_image.texture, nullptr);
    EXPECT_EQ(Logged("texture_get: File doesn't exists: nothere.png"), 1);
    EXPECT_FALSE(tele->sky.empty());
    Draw();  // stars without a picture draw nothing; the mask and the peephole still do
}

TEST(TelescopeDefaults, TheDemoHasTheDefaultStarInItsCommonFolder) {
    // A telescope that names no star asks for "star.png", found from any scene in the common
    // folder.
    EXPECT_EQ(obj_tele().star, "star.png");
    const std::filesystem::path assets =
        std::filesystem::path(KS50_TEST_DATA).parent_path().parent_path() / "assets";
    EXPECT_TRUE(std::filesystem::exists(assets / "scenes/common/star.png"));
}

TEST_F(Telescope, AnUnknownConstellationClearsTheChoiceAndThePeepholeScale) {
    obj_tele& t = Build("", "cup");  // restored at init with its scale
    ASSERT_NE(t.current(), nullptr);
    float sx = 0, sy = 0;
    t.peephole.scale_get(sx, sy);
    EXPECT_FLOAT_EQ(sx, 2);
    Send("constellation_set", "{name = 'kite'}");
    t.peephole.scale_get(sx, sy);
    EXPECT_FLOAT_EQ(sx, 1);
    EXPECT_EQ(t.cur_cons_name, "kite");

    t.peephole.scale_set(3);
    Send("constellation_set", "{name = 'nowhere'}");
    EXPECT_EQ(t.current(), nullptr);
    EXPECT_EQ(t.cur_cons_name, "");
    t.peephole.scale_get(sx, sy);
    EXPECT_FLOAT_EQ(sx, 1);
    Draw();
    EXPECT_FALSE(t.matching);
}

TEST_F(Telescope, TheMaskIsFourMirroredQuartersAroundThePeephole) {
    obj_tele& t = Build();
    t.active = false;
    t.visible = false;
    std::vector<game_test::drawn_quad> drawn = Drawn([&] { t.draw(); });
    // Hidden: no stars, but the mask and the peephole still.
    ASSERT_EQ(drawn.size(), 5u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(drawn[static_cast<size_t>(i)].width, 76);  // 10 x 7.6
    }
    EXPECT_EQ(drawn[4].width, 80);
    EXPECT_FALSE(t.mask_quarter.mirror_h);
}

}  // namespace

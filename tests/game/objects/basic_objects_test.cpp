// The basic scene-object kinds: the switch's turns, clicks and useful-click counts, the 2-D
// switch's sprites, the animation object's restore and completion, the graphic text's shadow
// and alignment, the group object and the particle object.
#include <gtest/gtest.h>
#include <lua.hpp>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "core/text/font_table.h"
#include "game/flow/board.h"
#include "game/model/frame_time.h"
#include "game/model/object_registry.h"
#include "game/model/var_bind_callback_table.h"
#include "game/objects/obj_animation.h"
#include "game/objects/obj_graphic_text.h"
#include "game/objects/obj_group.h"
#include "game/objects/obj_particles.h"
#include "game/objects/obj_switch.h"
#include "game/objects/sprite_manager_2d.h"
#include "services/game_state/game_state.h"
#include "tests/game/model/recorded_frame.h"
#include "tests/game/objects/scene_entry.h"
#include "tests/services/support/running_platform.h"

namespace {

// A quarter turn in radians, the step between neighbouring states when rot_divisions is 4.
constexpr float kHalfPi = 1.5707964f;

// Hooks that count their calls in Lua globals.
struct Hooks {
    // Each call of counter returns a new closure over its own name, so several hooks can count
    // side by side in one table. The first call finds nil and starts from 0.
    Hooks() {
        script.DoLuaString(
            "calls = {}\n"
            "function counter(name) return function() calls[name] = (calls[name] or 0) + 1 end "
            "end\n");
    }
    // The global hook is overwritten by the next Counter call. Tests hold two hooks at once, so
    // each returned function has to stay with its own closure.
    std::unique_ptr<KS50::TLuaFunction> Counter(const char* name) {
        script.DoLuaString((std::string("hook = counter('") + name + "')").c_str());
        return script.GetGlobalFunction("hook");
    }
    // A hook that has not run has no entry, and "or 0" turns that nil into a count.
    int Calls(const char* name) {
        script.DoLuaString((std::string("n = calls['") + name + "'] or 0").c_str());
        return static_cast<int>(script.GetGlobalNumber("n"));
    }
    KS50::TScript script;
};

// The frame time is global, so it is zeroed on both sides of a test; otherwise an update could
// move by a time left over from elsewhere.
struct Switches : ::testing::Test, Hooks {
    Switches() { game_frame_time_set(0); }
    ~Switches() override { game_frame_time_set(0); }

    int UsefulClicks() { return KS50::TGameState::Get()->GetValue("SceneUsefulClicks").ToInt(); }
    // The time is set first because update takes its step from the global frame time.
    void Frame(obj_switch& s, float seconds) {
        game_frame_time_set(seconds);
        s.update();
    }

    KS50::test::TRunningPlatform platform;
};

// State 3 stands at 3*pi/2, and the click wraps the index to 0. The turn starts from the equal
// angle -pi/2 and rises to 0, a quarter turn forward instead of three quarters back. The index
// changes at the click, but the change hook waits until the turn has ended.
TEST_F(Switches, QuarterTurnFromTheLastStateToTheFirstGoesTheShortWay) {
    obj_switch s;
    s.rot_divisions = 4;
    s.state_idx = 3;
    s.on_state_change = Counter("change");
    s.on_click = Counter("click");
    s.init();
    EXPECT_EQ(s.states, 4);
    EXPECT_NEAR(s.rotation, 3 * kHalfPi, 1e-5);

    s.click(0, 0);
    EXPECT_EQ(s.state_idx, 0);
    EXPECT_TRUE(s.turning);
    EXPECT_EQ(Calls("click"), 1);
    EXPECT_EQ(UsefulClicks(), 2);  // a switch click counts twice
    EXPECT_EQ(Calls("change"), 0);

    // Half the time: from -pi/2 up towards 0, fast at first (three quarters of the way).
    Frame(s, 0.25f);
    // The whole turn takes half a second. After 0.25 s a quarter of the way is left, as in 1 - (1
    // - 0.5)^2 = 0.75, so the angle is -pi/8.
    EXPECT_NEAR(s.rotation, -kHalfPi / 4, 1e-4);
    // A click while turning is ignored altogether.
    s.click(0, 0);
    EXPECT_EQ(s.state_idx, 0);
    EXPECT_EQ(Calls("click"), 1);
    EXPECT_EQ(UsefulClicks(), 2);

    Frame(s, 0.25f);
    EXPECT_NEAR(s.rotation, 0, 1e-5);
    EXPECT_FALSE(s.turning);
    EXPECT_EQ(Calls("change"), 1);
    // A further frame at rest must not run the change hook again.
    Frame(s, 0.25f);
    EXPECT_EQ(Calls("change"), 1);
}

// A scene entry or saved game asking for a billion divisions: the switch has its bound of
// states, and an angle list (given any number of times) holds one angle per state.
TEST_F(Switches, HugeDivisionCountsAreHeldToTheirBound) {
    const struct {
        const char* count;
        int divisions;
    } cases[] = {
        {"1e9", obj_switch::kMaxRotDivisions},
        {"2^31", obj_switch::kMaxRotDivisions},
        {"1/0", obj_switch::kMaxRotDivisions},
        {"-1", 0},
        {"0/0", 0},
        {"8", 8},
    };
    // The angle list has 5000 entries, more than any row needs, so its stored length is decided by
    // the divisions. Infinity is held to the upper bound; -1 and NaN become 0.
    for (const auto& c : cases) {
        script.DoLuaString("angles = {} for i = 1, 5000 do angles[i] = i / 100 end");
        obj_switch s;
        game_test::bind_scene_entry(script, s, std::string("{rot_divisions = ") + c.count + "}");
        EXPECT_EQ(s.rot_divisions, c.divisions) << c.count;
        s.init();
        if (c.divisions != 0) {
            EXPECT_EQ(s.states, c.divisions) << c.count;
        }
        std::unique_ptr<KS50::TLuaTable> angles = script.GetGlobalTable("angles");
        // Setting the list again replaces it: with 8 divisions there are still 8 angles after
        // three calls, not 24.
        for (int again = 0; again < 3; ++again) {
            s.angles_set(angles.get());
            EXPECT_EQ(s.angles.size(), size_t(c.divisions)) << c.count;
        }
    }
    // A saved game's count over the scene's 8 is held alike.
    for (const char* count : {"1e9", "2^63"}) {
        // The saved value replaces the scene's 8 and has to pass the same bound. 2^63 is one more
        // than a signed 64-bit integer can hold.
        obj_switch s;
        game_test::bind_saved_entry(script, s, "{rot_divisions = 8}",
                                    std::string("{rot_divisions = ") + count + "}");
        EXPECT_EQ(s.rot_divisions, obj_switch::kMaxRotDivisions) << count;
        s.init();
        std::unique_ptr<KS50::TLuaTable> angles = script.GetGlobalTable("angles");
        s.angles_set(angles.get());
        EXPECT_EQ(s.angles.size(), size_t(obj_switch::kMaxRotDivisions)) << count;
    }
}

TEST_F(Switches, SpinArriveEndsTheTurnAtTheNextFrame) {
    obj_switch s;
    s.rot_divisions = 4;
    s.on_state_change = Counter("change");
    s.init();
    s.spin_arrive();  // standing still: nothing to end, nothing moves
    EXPECT_EQ(s.rotation, 0);
    // state_set starts a turn. spin_arrive then puts the rotation on its target at once but leaves
    // the turn open, so the change hook runs in the next update, even one of zero seconds.
    ASSERT_TRUE(s.state_set(1));
    s.spin_arrive();
    EXPECT_NEAR(s.rotation, kHalfPi, 1e-5);
    EXPECT_EQ(Calls("change"), 0);
    Frame(s, 0);
    EXPECT_FALSE(s.turning);
    EXPECT_EQ(Calls("change"), 1);
}

// With no divisions and no sprites there are 0 states and no next index to step to. The click hook
// and the two useful clicks still happen, while state_set refuses even index 0.
TEST_F(Switches, WithoutStatesAClickOnlyShowsRunsTheHooksAndCounts) {
    obj_switch s;
    s.on_click = Counter("click");
    s.on_state_change = Counter("change");
    s.init();
    EXPECT_EQ(s.states, 0);
    s.click(0, 0);
    EXPECT_EQ(s.state_idx, 0);
    EXPECT_EQ(Calls("click"), 1);
    EXPECT_EQ(Calls("change"), 0);
    EXPECT_EQ(UsefulClicks(), 2);
    EXPECT_FALSE(s.state_set(0));
}

TEST_F(Switches, TextClickShowsItsLineAndCountsOnce) {
    // The text holds a plain pointer to the board, so the board is declared first and outlives it.
    board_2d game;
    obj_text text;
    text.owner_board = &game;
    text.string = "A plain wooden box.";
    // The click puts the text's string into the board's description and remembers where it was
    // clicked. It counts as one useful click, against two for a switch.
    text.click(3, 4);
    EXPECT_EQ(game.description, "A plain wooden box.");
    EXPECT_EQ(UsefulClicks(), 1);
    EXPECT_EQ(text.string_get(), "A plain wooden box.");
    EXPECT_EQ(text.click_x, 3);
}

// The object hands out its list by a more general type; the cast is valid just for objects whose
// list really is a sprite_manager_2d, such as the 2-D switch here.
sprite_manager_2d& list_of(obj_sprite& o) {
    return static_cast<sprite_manager_2d&>(o.sprite_list());
}

// The sprites have no pictures; their number alone is what gives the switch its three states.
void three_sprites(obj_sprite& o) {
    for (int i = 0; i < 3; ++i) {
        list_of(o).sprite_add(std::make_unique<ent_masked_sprite>());
    }
}

TEST_F(Switches, SpriteSwitchCrossFadesAndATurningOneKeepsSpriteZero) {
    obj_switch_2d sprites;
    three_sprites(sprites);
    // init shows sprite 2 without a fade, so the fade-out already counts as completed. The click
    // wraps from 2 to 0 and starts a real cross-fade, yet the change hook does not wait for it.
    sprites.state_idx = 2;
    sprites.on_state_change = Counter("change");
    sprites.init();
    EXPECT_EQ(sprites.states, 3);
    EXPECT_EQ(list_of(sprites).current_index(), 2);
    EXPECT_TRUE(list_of(sprites).sprite_fade_out.completed);  // at once
    sprites.click(0, 0);
    EXPECT_EQ(sprites.state_idx, 0);
    EXPECT_EQ(Calls("change"), 1);  // at once, without a turn
    EXPECT_EQ(list_of(sprites).current_index(), 0);
    EXPECT_FALSE(list_of(sprites).sprite_fade_out.completed);  // cross-fading

    // With rot_divisions set, the states are angles and not sprites: state 2 of 6 still shows
    // sprite 0, and a click starts a turn instead of a fade.
    obj_switch_2d turning;
    three_sprites(turning);
    turning.rot_divisions = 6;
    turning.state_idx = 2;
    turning.init();
    EXPECT_EQ(list_of(turning).current_index(), 0);
    turning.click(0, 0);
    EXPECT_EQ(list_of(turning).current_index(), 0);
    EXPECT_TRUE(turning.turning);
}

// Objects that draw, on the recording device.
class DrawnObjects : public game_test::recorded_frame, public Hooks {
protected:
    // The three pictures are 10, 11 and 12 wide, so the width of a drawn quad tells which frame is
    // on show. The base set-up has to run before Picture is used.
    void SetUp() override {
        recorded_frame::SetUp();
        for (int n = 0; n < 3; ++n) {
            Picture("walk000" + std::to_string(n) + ".png", 10 + n, 8);
        }
        game_frame_time_set(0);
    }
    void TearDown() override {
        game_frame_time_set(0);
        recorded_frame::TearDown();
    }

    // Binds the object from the Lua table of the chunk, as a scene file or a saved game does.
    void Bind(object& o, const std::string& chunk) {
        script.DoLuaString(("t = " + chunk).c_str());
        // The binder gets a raw pointer, so the table has to live until declare_properties
        // returns.
        std::unique_ptr<KS50::TLuaTable> table = script.GetGlobalTable("t");
        var_bind_callback_table binder;
        binder.current = table.get();
        o.declare_properties(binder);
    }

    // The width of the frame each draw shows, one frame of the given length each.
    std::vector<int> Widths(obj_animation& a, int frames, float seconds) {
        std::vector<int> out;
        game_frame_time_set(seconds);
        for (int i = 0; i < frames; ++i) {
            std::vector<game_test::drawn_quad> drawn = Drawn([&] { a.draw(); });
            out.push_back(drawn.empty() ? 0 : drawn[0].width);
        }
        return out;
    }
};

TEST_F(DrawnObjects, AnimationRestoresWhereTheSavedGameLeftIt) {
    // At 10 frames a second, 0.1 s moves one frame. From frame 0 the draws show frames 1, 2 and,
    // after wrapping, 0: widths 11, 12, 10. From saved frame 1 they show 2, 0, 1. A completed run
    // stays on frame 2, so 12 repeats.
    struct Case {
        const char* what;
        const char* saved;
        bool playing;
        float position;
        std::vector<int> widths;  // three frames of a tenth of a second at 10 frames a second
    };
    const Case cases[] = {
        {"a fresh active one starts from the first frame",
         "{active = true, file_name = 'user:walk', file_ext = 'png', speed_rational = 10}",
         true,
         0,
         {11, 12, 10}},
        {"a saved frame other than 0 goes on from there",
         "{active = true, file_name = 'user:walk', file_ext = 'png', speed_rational = 10,"
         " current_frame_rational = 1}",
         true,
         1,
         {12, 10, 11}},
        {"a completed run stays as it ended",
         "{active = true, file_name = 'user:walk', file_ext = 'png', speed_rational = 10,"
         " current_frame_rational = 2, complete_status = true}",
         false,
         2,
         {12, 12, 12}},
        {"an inactive one stands still",
         "{file_name = 'user:walk', file_ext = 'png', speed_rational = 10}",
         false,
         0,
         {0, 0, 0}},
    };
    for (const Case& c : cases) {
        obj_animation a;
        Bind(a, c.saved);
        a.init();
        // The counter is checked before Widths, because drawing moves the position on.
        EXPECT_EQ(a.frames.count_get(), 3) << c.what;
        EXPECT_EQ(a.frames.anim.playing, c.playing) << c.what;
        EXPECT_EQ(a.frames.anim.position, c.position) << c.what;
        EXPECT_EQ(Widths(a, 3, 0.1f), c.widths) << c.what;
    }
}

TEST_F(DrawnObjects, AnimationPlaysWhenActivatedStopsWhenHiddenAndReportsItsEnd) {
    obj_animation a;
    Bind(a,
         "{file_name = 'user:walk', file_ext = 'png', speed_rational = 10, loop = false,"
         " autorewind = false}");
    a.on_complete = Counter("complete");
    a.init();
    EXPECT_FALSE(a.frames.anim.playing);
    a.active_set(true);
    EXPECT_TRUE(a.frames.anim.playing);
    // Without looping or rewinding the run stops on the last frame, which stays visible: 12
    // repeats. The end falls inside these four draws, and the hook must have run once, not once
    // per draw spent at the end.
    EXPECT_EQ(Widths(a, 4, 0.1f), (std::vector<int>{11, 12, 12, 12}));
    EXPECT_EQ(Calls("complete"), 1);  // once, on the frame the run ended

    // Hidden, an autorewinding counter stops and goes back to the start.
    a.frames.anim.autorewind = true;
    // Puts the counter in the middle of a run, at 1.5, so that both the stop and the return to 0
    // can be seen after one hidden frame.
    a.frames.anim.play_set(true);
    a.frames.anim.position = 1.5f;
    a.active_set(false);
    Widths(a, 1, 0.1f);
    EXPECT_FALSE(a.frames.anim.playing);
    EXPECT_EQ(a.frames.anim.position, 0);
}

TEST_F(DrawnObjects, AnimationReloadsFromTheCommonFolderWhenTheSceneHasNoFrames) {
    obj_animation a;
    a.load_anim_gfx("user:walk", "png");  // outside a board the scene folder is empty
    EXPECT_EQ(a.frames.count_get(), 3);
    EXPECT_EQ(a.file_name, "user:walk");
    // A name without pictures also drops the frames loaded before it, so the old animation cannot
    // go on showing under the new name.
    a.load_anim_gfx("nothing", "png");
    EXPECT_EQ(a.frames.count_get(), 0);
    EXPECT_EQ(a.frames.steps_get(), 0);
    EXPECT_TRUE(Widths(a, 1, 0.1f) == std::vector<int>{0});
}

// A graphic text without sprites, in the built-in font, at (100, 100) in a 200 x 40 box.
void text_object(obj_graphic_text_2d& g, bool shadow) {
    g.active = true;
    g.x = 100;
    g.y = 100;
    g.width = 200;
    g.height = 40;
    g.enable_shadow = shadow;
    g.label.font_type = KS50::kBuiltInFontName;
    g.label.string = "Hello";
    g.label.color = 0x3366ff;
    g.init();
}

TEST_F(DrawnObjects, ShadowedTextIsDrawnTwiceTheShadowFirstInBlack) {
    obj_graphic_text_2d plain;
    text_object(plain, false);
    // The plain text's draw count serves as the measure, so the test need not know how many draws
    // the word takes.
    const size_t once = Drawn([&] { plain.draw(); }).size();
    ASSERT_GT(once, 0u);

    obj_graphic_text_2d shadowed;
    text_object(shadowed, true);
    // The second frame matters: if the black of the shadow pass stayed on the label, the first
    // frame could look right and the next would have black text.
    for (int frame = 0; frame < 2; ++frame) {
        std::vector<game_test::drawn_quad> drawn = Drawn([&] { shadowed.draw(); });
        // The shadow fills the first half of the draws and the text the second. That is why
        // front() is a shadow draw, back() a text draw, and index "once" the first text draw.
        ASSERT_EQ(drawn.size(), 2 * once);
        // The shadow's vertices are black, the text's keep the label's colour every frame.
        const auto& shadow = device_.draws.front();
        const auto& text = device_.draws.back();
        uint32_t shadow_colour = 0, text_colour = 0;
        // The colour is the four bytes that start 12 bytes before the end of the first vertex.
        // memcpy reads them without an alignment demand, and the mask below leaves out the top
        // byte.
        std::memcpy(&shadow_colour, shadow.vertices.data() + shadow.stride - 12, 4);
        std::memcpy(&text_colour, text.vertices.data() + text.stride - 12, 4);
        EXPECT_EQ(shadow_colour & 0xFFFFFFu, 0u);
        EXPECT_NE(text_colour & 0xFFFFFFu, 0u);
        // One pixel right and down.
        EXPECT_NEAR(Points(shadow)[0].first - Points(device_.draws[once]).front().first, 1, 1e-4);
    }
    EXPECT_EQ(shadowed.string_get(), "Hello");
}

TEST_F(DrawnObjects, GraphicTextAlignmentCodes) {
    struct Case {
        const char* halign;
        const char* valign;
        int code;
        bool logged;
    };
    const Case cases[] = {
        {"left", "top", 0, false},      {"center", "center", 5, false},
        {"right", "bottom", 10, false}, {"middle", "center", 4, true},
        {"", "bottom", 8, true},
    };
    // The code is a horizontal part of 0, 1 or 2 plus a vertical part of 0, 4 or 8: right and
    // bottom give 2 + 8 = 10. An unknown or empty horizontal word counts as left and is logged, so
    // "middle" with "center" gives 0 + 4 = 4.
    for (const Case& c : cases) {
        // Drops the lines of the previous row, so the check sees what this row logged.
        log_lines.clear();
        obj_graphic_text_2d g;
        g.name = "title";
        g.label.halign = c.halign;
        g.label.valign = c.valign;
        EXPECT_EQ(g.align_code(), c.code) << c.halign << " " << c.valign;
        EXPECT_EQ(!log_lines.empty(), c.logged) << c.halign;
    }
}

TEST(ObjGroup, GroupsTheFoundObjectsMovesAndSwitchesThem) {
    object_registry registry;
    object a, b;
    a.name = "a";
    b.name = "b";
    a.pos_set(10, 20);
    b.pos_set(30, 40);
    registry.add(nullptr, &a);
    registry.add(nullptr, &b);
    obj_group group;
    // The names are looked up in this registry, so it has to be set before init builds the group
    // from them.
    group.subobjects.registry = &registry;
    group.subobjects.names_set("a missing b");
    group.init();
    ASSERT_EQ(group.group.children.size(), 2u);  // the missing name is skipped

    // The members keep their places relative to the group, which stands at (0, 0): a moves from 10
    // to 110, and b keeps its y of 40 because the group's y does not change.
    group.pos_set(100, 0);
    EXPECT_EQ(a.x, 110);
    EXPECT_EQ(b.y, 40);
    EXPECT_EQ(group.x, 0);  // the group object itself stays

    // Switching is passed on to the members, while the group's own active flag stays false.
    group.active_set(true);
    EXPECT_TRUE(a.active);
    EXPECT_TRUE(b.active);
    EXPECT_FALSE(group.active);
    group.active_set(false);
    EXPECT_FALSE(a.active);
    EXPECT_FALSE(b.active);
}

// A member deleted while the group lives (a script deleted it) is dropped untouched by the
// group's next move or switch.
TEST(ObjGroup, AMemberDeletedWhileGroupedIsDroppedUntouched) {
    object_registry registry;
    object kept;
    kept.name = "b";
    kept.pos_set(30, 40);
    // Held by unique_ptr so that the test can really free this member while the group lives.
    auto gone = std::make_unique<object>();
    gone->name = "a";
    registry.add(nullptr, gone.get());
    registry.add(nullptr, &kept);
    obj_group group;
    group.active = true;
    group.subobjects.registry = &registry;
    group.subobjects.names_set("a b");
    group.init();
    ASSERT_EQ(group.group.children.size(), 2u);
    // The object leaves the registry before its memory is freed. The group still lists two
    // children at this point and must not reach into the freed one during the calls below.
    registry.remove_object(gone.get());
    gone.reset();

    group.pos_set(100, 0);
    group.active_set(true);
    // The dead child is gone from the list, and the survivor still got the switch.
    ASSERT_EQ(group.group.children.size(), 1u);
    EXPECT_EQ(group.group.children[0].entity, &kept);
    EXPECT_TRUE(kept.active);
}

TEST_F(DrawnObjects, ParticleObjectFollowsItsPositionAndActivity) {
    WriteUserFile("sparks.lua", "SetNumParticles(4)\n");
    obj_particles p;
    Bind(p,
         "{active = true, conf_file = 'user:sparks.lua', x_rational = 40,"
         " y_rational = 50}");
    p.init();
    EXPECT_TRUE(p.system.active);
    EXPECT_EQ(p.system.locus_value.value.x, 40);
    EXPECT_EQ(p.system.locus_value.value.y, 50);
    // The new position reaches the particle system's locus at once, without an update in between.
    p.pos_set(70, 80);
    EXPECT_EQ(p.system.locus_value.value.x, 70);
    p.active_set(false);
    EXPECT_FALSE(p.system.active);
    // The particle system runs its configuration in a Lua state of its own. Switching the object
    // off has to reach the gActive global there as well as the C++ flag. The pop balances the
    // value pushed by lua_getglobal.
    lua_State* state = p.system.system.GetScript()->GetState();
    lua_getglobal(state, "gActive");
    EXPECT_FALSE(lua_toboolean(state, -1));
    lua_pop(state, 1);
    // Activation does not fade a particle object.
    EXPECT_EQ(p.alpha, 1.0f);
}

// The workshop's own files: its lamp sequence and its sparks, which keep falling after the
// grinder stops until the last one has died.
TEST_F(DrawnObjects, WorkshopLampAndSparksLoadAndRun) {
    // The source tree's assets, beside the tests' data folder (which need not exist).
    std::string assets = KS50_TEST_DATA;
    // The text before the last "/tests/data" is the root of the source tree: /src/tests/data leads
    // to /src/assets/scenes/workshop/.
    assets = assets.substr(0, assets.rfind("/tests/data")) + "/assets/scenes/workshop/";
    for (const char* name : {"lamp_anim.lua", "sparks.lua"}) {
        std::ifstream in(assets + name);
        std::stringstream text;
        text << in.rdbuf();
        // A file that could not be opened leaves the stream empty, so this one check covers both a
        // missing and an empty file.
        ASSERT_FALSE(text.str().empty()) << name;
        // Copied to the user folder, where the "user:" names in the entries below look for them.
        WriteUserFile(name, text.str());
    }
    Picture("lamp_on.png", 80, 120);
    Picture("lamp_off.png", 80, 120);
    obj_animation lamp;
    Bind(lamp,
         "{active = true, custom_conf_file = 'user:lamp_anim.lua', file_name = 'user:',"
         " file_ext = 'png', speed_rational = 8}");
    lamp.init();
    // Two lamp pictures give four frames and ten steps, so the sequence comes from the
    // configuration file and not from counting numbered pictures.
    EXPECT_EQ(lamp.frames.count_get(), 4);
    EXPECT_EQ(lamp.frames.steps_get(), 10);

    obj_particles sparks;
    Bind(sparks, "{active = true, conf_file = 'user:sparks.lua', x_rational = 512}");
    sparks.init();
    // Ten frames of 0.05 s let the sparks run for half a second before they are counted.
    game_frame_time_set(0.05f);
    for (int i = 0; i < 10; ++i) {
        sparks.update();
        Drawn([&] { sparks.draw(); });
    }
    const int live = sparks.system.system.GetParticleCount();
    EXPECT_GT(live, 0);
    // Switching off stops new sparks but leaves the living ones. One update later some remain;
    // after twenty more, another full second, the count must be 0 and nothing may be drawn.
    sparks.active_set(false);
    sparks.update();
    EXPECT_GT(sparks.system.system.GetParticleCount(), 0);  // still falling
    for (int i = 0; i < 20; ++i) {
        sparks.update();
    }
    EXPECT_EQ(sparks.system.system.GetParticleCount(), 0);
    EXPECT_TRUE(Drawn([&] { sparks.draw(); }).empty());
}

}  // namespace

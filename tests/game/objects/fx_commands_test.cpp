/*
 * Drives the Lua effect commands against one object and checks what they leave on the object and
 * its effects. The tests run Lua source through the script, which attaches effects to `hero`, and
 * then read `hero.effects`, the hero's own values or a Lua global. An attached effect stays
 * stopped and completed until `fx_reset` or `fx_set_play` starts it, while `fx_set_t` applies a
 * position at once without starting it. Time moves only through `Frames`, by the global frame time
 * that the fixture sets and clears again. The timed program tests add a Lua string `log` in which
 * the order of calls can be read.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/script/script.h"
#include "game/flow/board.h"
#include "game/model/frame_time.h"
#include "game/model/fx.h"
#include "game/model/fx_kinds.h"
#include "game/model/game_log.h"
#include "game/objects/message_mngr_realm.h"
#include "game/objects/object.h"

namespace {

using KS50::TString;

// Single precision like the values compared with it; a full turn is 2 * kPi.
constexpr float kPi = 3.1415927f;

// A board on a script with one scene object "hero" in the current scene's object map.
struct FxCommands : ::testing::Test {
    // The log sink goes in first, so that lines written during setup are caught too. A frame of
    // 0.25 s is exact in binary, so four frames add up to exactly one second.
    FxCommands() {
        game_log_console_set([this](const TString& line, int) { lines.emplace_back(line.CStr()); });
        game.setup(script, std::make_unique<message_mngr_realm>(&game.registry));
        hero.name = "hero";
        game.registry.add(nullptr, &hero);
        game_frame_time_set(0.25f);
    }
    // The sink holds `this` and writes to `lines`, so it must be gone before the members are
    // destroyed. The frame time is global and would otherwise carry over into later tests.
    ~FxCommands() override {
        game_log_console_set(nullptr);
        game_frame_time_set(0);
    }
    void Lua(const std::string& code) { script.DoLuaString(code.c_str()); }
    // The value comes back through the Lua global `r`, which each call overwrites.
    TString Text(const std::string& expression) {
        Lua("r = " + expression);
        return script.GetGlobalString("r");
    }
    // Lua counts only nil and false as untrue, so an expression giving 0 answers true here. An
    // expression with a bare `or` needs its own parentheses, since `and` binds tighter.
    bool Flag(const std::string& expression) {
        Lua("r = " + expression + " and 1 or 0");
        return script.GetGlobalNumber("r") == 1;
    }
    // Attaching appends, so the back is the newest effect. The hero keeps ownership, and the
    // pointer dies when `effects` is cleared.
    fx* Last() { return hero.effects.empty() ? nullptr : hero.effects.back().get(); }
    // Ticks the hero `n` times.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            hero.update();
        }
    }

    // Members are destroyed in reverse order: the hero goes before the board, and the board before
    // the script it was set up with.
    KS50::TScript script;
    board game;
    object hero;
    std::vector<std::string> lines;
};

TEST_F(FxCommands, EveryKindIsBuiltWithTheKeysItReads) {
    // Expected values follow from each curve at `t`. For example, `pos_acc` to 10 at 0.5 gives 10
    // * 0.25 = 2.5 with `acc_cres` and 10 * (1 - 0.25) = 7.5 without. The spiral is half way out
    // after half a turn, hence -5. The sine gives 1 + 2 * sin(90 degrees) = 3.
    struct Case {
        const char* table;
        float t;
        const char* what;
        float expected;
    } cases[] = {
        {"{kind = 'alpha'}", 0.25f, "alpha", 0.25f},
        {"{kind = 'scale'}", 0.5f, "scale", 0.5f},
        {"{kind = 'rotation', turns = 2}", 1, "rotation", 4 * kPi},
        {"{kind = 'rotation'}", 0.5f, "rotation", kPi},
        {"{kind = 'tint', first_color = 0xffffff, final_color = 0}", 0, "color", 0xfefefe},
        {"{kind = 'pos', org = {1, 2}, dest = {11, 22}}", 0.5f, "x", 6},
        {"{kind = 'pos', org = {1, 2}, dest = {11, 22}}", 0.5f, "y", 12},
        {"{kind = 'pos_acc', dest = {10, 0}, acc_cres = true}", 0.5f, "x", 2.5f},
        {"{kind = 'pos_acc', dest = {10, 0}}", 0.5f, "x", 7.5f},
        {"{kind = 'pos_spiral', dest = {10, 0}, min_rotations = 1}", 1, "x", 10},
        {"{kind = 'pos_spiral', dest = {10, 0}, min_rotations = 1}", 0.5f, "x", -5},
        {"{f = 'sin', con = 'x', min_value = 1, amplitude = 2}", 0.25f, "x", 3},
        {"{f = 'parabolic', con = 'y', a = 0, b = 2, c = 1}", 0.5f, "y", 2},
        {"{f = 'linear', con = 'scale_x', min_value = 2}", 1, "scale_x", 3},
        {"{f = 'nope', con = 'x'}", 0.5f, "x", -1},
        {"{f = 'linear', con = 'nope'}", 0.5f, "x", -1},
    };
    for (const Case& c : cases) {
        // Lookup takes the first effect of a name and these tables give none, so one left from an
        // earlier case would be driven instead.
        hero.effects.clear();
        // The rows with an unknown function or connector expect this -1 untouched. Alpha, scale,
        // rotation and colour are not reset between cases.
        hero.pos_set(-1, -1);
        Lua(std::string("attach_fx(") + c.table + ", 'hero')");
        ASSERT_NE(Last(), nullptr) << c.table;
        EXPECT_FALSE(Last()->playing) << c.table;
        EXPECT_TRUE(Last()->completed) << c.table;
        Lua("fx_set_t('', " + std::to_string(c.t) + ", 'hero')");
        // A std::string makes the comparisons below compare text, not pointers. A word missing
        // from the chain falls through to y.
        const std::string what = c.what;
        const float got = what == "alpha"      ? hero.alpha
                          : what == "scale"    ? hero.scale_y
                          : what == "scale_x"  ? hero.scale_x
                          : what == "rotation" ? hero.rotation
                          : what == "color"    ? static_cast<float>(hero.color)
                          : what == "x"        ? hero.x
                                               : hero.y;
        EXPECT_NEAR(got, c.expected, 1e-4f) << c.table << " " << c.what;
    }
    // Only the alpha effect switches the object's own fade off. The scale effect has to come
    // first, while the flag is still set.
    hero.fade_enabled = true;
    Lua("attach_fx({kind = 'scale'}, 'hero')");
    EXPECT_TRUE(hero.fade_enabled);
    Lua("attach_fx({kind = 'alpha'}, 'hero')");
    EXPECT_FALSE(hero.fade_enabled);
}

TEST_F(FxCommands, RotationOfTwoTurnsTurnsTwiceInASecond) {
    Lua("attach_fx({kind = 'rotation', turns = 2, name = 'spin'}, 'hero') fx_reset('spin', "
        "'hero')");
    // Four frames of 0.25 s bring t to 1, so the angle is 2 turns * 2 pi.
    Frames(4);
    EXPECT_NEAR(hero.rotation, 4 * kPi, 1e-4f);
    EXPECT_TRUE(Flag("fx_is_complete('spin', 'hero')"));
}

TEST_F(FxCommands, LookupFindsTheFirstOfANameOnTheNamedOrCurrentObject) {
    Lua("attach_fx({name = 'a', no_autoplay = true}, 'hero')");
    Lua("attach_fx({name = 'a'}, 'hero')");
    ASSERT_EQ(hero.effects.size(), 2u);
    // The references stay good because nothing is attached or cleared after this point.
    fx& first = *hero.effects[0];
    fx& second = *hero.effects[1];
    EXPECT_FALSE(first.playing);
    EXPECT_TRUE(first.completed);

    Lua("fx_reset('a', 'hero')");
    EXPECT_TRUE(first.playing);
    EXPECT_FALSE(second.playing);
    EXPECT_FALSE(Flag("fx_is_complete('a', 'hero')"));

    // From here the object name is empty or left out, and both forms must fall back to the current
    // object.
    game.set_current_object(&hero);
    // A position past the end is clamped, 1.5 to 1.
    Lua("fx_set_t('a', 1.5, '')");
    EXPECT_EQ(first.t, 1);
    // Running backward mirrors the position given: 0.25 is stored as 1 - 0.25 = 0.75.
    Lua("fx_set_dir('a', -1) fx_set_t('a', 0.25)");
    EXPECT_EQ(first.dir, -1);
    EXPECT_EQ(first.t, 0.75f);
    // Stopping marks the effect completed even while it loops.
    Lua("fx_set_looping('a', true) fx_set_play('a', false)");
    EXPECT_TRUE(first.looping);
    EXPECT_FALSE(first.playing);
    EXPECT_TRUE(first.completed);

    // A duration of 0 gives speed 0 instead of a division by zero. With looping off, one update
    // then jumps to the end, which is t = 0 because the direction is still backward.
    Lua("fx_set_time('a', 0) fx_set_play('a', true)");
    EXPECT_EQ(first.speed, 0);
    first.looping_set(false);
    hero.update();
    EXPECT_TRUE(first.completed);
    EXPECT_EQ(first.t, 0);
    // Speed is one over the duration: 4 s gives 0.25.
    Lua("fx_set_time('a', 4)");
    EXPECT_EQ(first.speed, 0.25f);
    EXPECT_EQ(second.speed, 1);

    Lua("fx_set_numeric_pos('a', 'hero', 3, 4)");
    EXPECT_EQ(first.numeric_x, 3);
    EXPECT_EQ(first.numeric_y, 4);
}

TEST_F(FxCommands, PathCommandsMoveTheEndsOfPathsOnly) {
    Lua("attach_fx({kind = 'pos', name = 'p', dest = {10, 0}}, 'hero')");
    Lua("attach_fx({kind = 'scale', name = 's'}, 'hero')");
    // The cast also proves that the kind 'pos' builds an `fx_pos`.
    auto* path = dynamic_cast<fx_pos*>(hero.effects[0].get());
    ASSERT_NE(path, nullptr);
    Lua("fx_set_org('p', 2, 3, 'hero') fx_set_dest('p', 4, 5, 'hero')");
    EXPECT_EQ(path->org[0], 2);
    EXPECT_EQ(path->dest[1], 5);
    // While the effect still drives the hero, fixing takes the hero's present place as the origin.
    hero.pos_set(7, 8);
    Lua("fx_fix_pos('p', 'hero')");
    EXPECT_EQ(path->org[0], 7);
    EXPECT_EQ(path->org[1], 8);
    Lua("fx_set_org('s', 1, 1, 'hero') fx_fix_pos('s', 'hero')");  // not a path: nothing

    // Without a target the origin is the last computed position.
    Lua("fx_set_t('p', 0.5, 'hero') fx_set_numeric_pos('p', 'hero', 0, 0)");
    hero.pos_set(0, 0);
    // At t = 1 the path computes its destination (4, 5), set above. The hero stands at (0, 0), so
    // an origin of (4, 5) can only come from the computed position.
    Lua("fx_set_org('p', 0, 0, 'hero') fx_set_t('p', 1, 'hero') fx_fix_pos('p', 'hero')");
    EXPECT_EQ(path->org[0], 4);
    EXPECT_EQ(path->org[1], 5);
    EXPECT_EQ(hero.x, 0);  // detached: the hero stays
}

TEST_F(FxCommands, MissesDoNothingAnswerCompleteAndAreLoggedOnce) {
    // Asked twice on purpose: both answers must be true, yet only one line may be logged.
    EXPECT_TRUE(Flag("fx_is_complete('ghost_fx', 'hero')"));
    EXPECT_TRUE(Flag("fx_is_complete('ghost_fx', 'hero')"));
    EXPECT_TRUE(Flag("fx_is_complete('x', 'nobody_here')"));
    Lua("fx_reset('x', '') attach_fx({}, 'nobody_here') attach_fx(5, 'hero')");
    EXPECT_TRUE(hero.effects.empty());
    int ghost = 0;
    for (const std::string& line : lines) {
        // `rfind` at position 0 is a prefix test, and each matching line adds 1.
        ghost += line.rfind("fx: ", 0) == 0 && line.find("ghost_fx") != std::string::npos;
    }
    EXPECT_EQ(ghost, 1);
}

TEST_F(FxCommands, ObjectDeletesItsEffects) {
    struct counted : fx {
        // The counter belongs to the test and must outlive the effects that point to it.
        explicit counted(int* alive) : alive_(alive) { ++*alive_; }
        ~counted() override { --*alive_; }
        int* alive_;
    };
    int alive = 0;
    {
        object owner;
        owner.fx_attach(std::make_unique<counted>(&alive));
        owner.fx_attach(std::make_unique<counted>(&alive));
        EXPECT_EQ(alive, 2);
    }
    EXPECT_EQ(alive, 0);
    // Effects made from tables own their curve and connector and their program's functions.
    auto owner = std::make_unique<object>();
    // `attach_fx` finds its object by name, so this one needs a name and a place in the registry.
    owner->name = "temp";
    game.registry.add(nullptr, owner.get());
    Lua("attach_fx({f = 'spline', con = 'x', control_points = {{0, 0}, {1, 0}}}, 'temp')");
    Lua("attach_fx({kind = 'timed', program = {{end_time = 1, run = function() end}}}, 'temp')");
    EXPECT_EQ(owner->effects.size(), 2u);
    // The registry was given a plain pointer, so the object is taken out before it is deleted.
    game.registry.remove_object(owner.get());
    owner.reset();
}

// Timed programs: `log` collects what the entries' functions saw.
struct FxTimed : FxCommands {
    // The entries append to `log`, and joining to nil would be a Lua error.
    FxTimed() { Lua("log = ''"); }
    std::string Log() { return Text("log").CStr(); }
    // Attaches a timed program and starts it.
    void Program(const std::string& entries, bool looping = false, int dir = 1) {
        Lua("attach_fx({kind = 'timed', name = 'tp', program = {" + entries + "}}, 'hero')");
        // Direction and looping are set before the reset, because the reset starts from the end
        // that the direction calls for.
        Lua(std::string("fx_set_looping('tp', ") + (looping ? "true" : "false") +
            ", 'hero') fx_set_dir('tp', " + std::to_string(dir) +
            ", 'hero') fx_reset('tp', 'hero')");
    }
    // A reset writes 'R' and the id, a run the id and the progress inside the window. The closing
    // comma lets entries be joined into one table.
    static std::string Entry(const char* id, float start, float end) {
        return std::string("{name = '") + id + "', start_time = " + std::to_string(start) +
               ", end_time = " + std::to_string(end) + ", reset = function() log = log .. 'R" + id +
               " ' end, run = function() log = log .. '" + id +
               "' .. string.format('%.2f', timed_get_t()) .. ' ' end},";
    }
};

TEST_F(FxTimed, OneWindowResetsOnceAndRunsWithItsProgress) {
    Program(Entry("a", 0, 2));
    // The program lasts until its latest end time.
    EXPECT_EQ(Last()->time, 2);
    Frames(8);
    // Each frame adds 0.25 / 2 = 0.125, and exact halves print rounded to even, so 0.125 shows as
    // 0.12 and 0.375 as 0.38.
    EXPECT_EQ(Log(), "Ra a0.12 a0.25 a0.38 a0.50 a0.62 a0.75 a0.88 a1.00 ");
    EXPECT_TRUE(Last()->completed);
    Frames(1);
    EXPECT_EQ(Log(), "Ra a0.12 a0.25 a0.38 a0.50 a0.62 a0.75 a0.88 a1.00 ");
}

TEST_F(FxTimed, NextWindowResetsAsThePositionPassesItsStart) {
    Program(Entry("a", 0, 1) + Entry("b", 1, 2));
    Frames(4);
    // At 1 s both windows include the position, so the first runs at 1.00 and the second resets
    // and runs at 0.00.
    EXPECT_EQ(Log(), "Ra a0.25 a0.50 a0.75 a1.00 Rb b0.00 ");
}

TEST_F(FxTimed, RunningBackwardResetsAtTheWindowsEnd) {
    Program(Entry("a", 0, 1) + Entry("b", 1, 2), false, -1);
    Frames(4);
    // It starts from 2 s, so the first frame is at 1.75. At 1 s the entries run in table order, a
    // before b.
    EXPECT_EQ(Log(), "Rb b0.75 b0.50 b0.25 Ra a1.00 b0.00 ");
}

TEST_F(FxTimed, LoopingFiresAgainAfterEachWrapAndAtAnEndWindow) {
    // One second at 0.3 s a frame: the fourth frame wraps to 0.2.
    game_frame_time_set(0.3f);
    Program(Entry("a", 0, 1) + Entry("b", 0, 1) + Entry("z", 1, 1), true);
    Frames(4);
    // The window of no length at the end gets its reset when the wrap passes it, but no run.
    EXPECT_EQ(Log(), "Ra a0.30 Rb b0.30 a0.60 b0.60 a0.90 b0.90 Ra a0.20 Rb b0.20 Rz ");

    // The new program has the same name, and the commands would otherwise reach the old one.
    hero.effects.clear();
    Lua("log = ''");
    Program(Entry("s", 0, 1), true);
    Frames(5);
    // A lone window is reset again after a wrap, although it was also the last one to fire.
    EXPECT_EQ(Log(), "Rs s0.30 s0.60 s0.90 Rs s0.20 s0.50 ");
}

TEST_F(FxTimed, NoWindowFiresTwiceInARow) {
    // Going back to the start crosses the first window's start again, but it fired last.
    Program(Entry("a", 0, 1) + Entry("b", 2, 3));
    Frames(2);
    // Setting the position runs the program at once, which gives the a0.00.
    Lua("fx_set_t('tp', 0, 'hero')");
    Frames(1);
    EXPECT_EQ(Log(), "Ra a0.25 a0.50 a0.00 a0.25 ");
}

TEST_F(FxTimed, ZeroLengthJumpsToItsEndAndRunsNothing) {
    Program("{start_time = 0, end_time = 0, run = function() log = log .. 'run ' end},");
    // No length means speed 0; the first frame completes the program without calling `run`.
    EXPECT_EQ(Last()->speed, 0);
    Frames(1);
    EXPECT_TRUE(Last()->completed);
    EXPECT_EQ(Log(), "");
}

TEST_F(FxTimed, FunctionsRunWithTheirObjectCurrentAndNoMessageTrace) {
    Program("{end_time = 1, run = function() log = whoami() end},");
    // With no current object beforehand, `whoami` can answer "hero" only if the effect makes its
    // object current for the call.
    game.set_current_object(nullptr);
    Frames(1);
    EXPECT_EQ(Log(), "hero");
    auto* timed = dynamic_cast<fx_timed*>(Last());
    ASSERT_NE(timed, nullptr);
    EXPECT_NE(timed->control, nullptr);
    EXPECT_TRUE(game.messages()->trace);
}

}  // namespace

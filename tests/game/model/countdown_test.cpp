/*
 * Checks two things that run on frame time: a countdown that is given a range, started, ticked and
 * asked once for its expiry, and an animation whose position moves by speed times seconds and then
 * wraps, bounces or stops. Where seconds are needed they are passed in by hand, except in the last
 * test, which lets both read the shared game frame time. That time outlives a test, so the test
 * that sets it puts it back to zero.
 */
#include "game/model/countdown.h"

#include <gtest/gtest.h>

#include "game/model/frame_time.h"
#include "game/model/generic_animation.h"

namespace {

TEST(Countdown, ExpiresOnceOnTheTickThatReachesZero) {
    countdown timer;
    // Not started yet, so there is no run to take a fraction of: 0 must come out, not the NaN of a
    // division by zero.
    EXPECT_EQ(timer.fraction_left(), 0);
    EXPECT_FALSE(timer.running());
    timer.range_set(2, 0);
    timer.start();
    EXPECT_TRUE(timer.running());
    EXPECT_EQ(timer.fraction_left(), 1);
    timer.tick(1.5f);
    EXPECT_FALSE(timer.take_expired());
    // 0.5 s of 2 s are left, 0.5 / 2 = 0.25, and floats hold these numbers exactly.
    EXPECT_EQ(timer.fraction_left(), 0.25f);
    timer.tick(0.5f);
    EXPECT_FALSE(timer.running());
    EXPECT_TRUE(timer.take_expired());
    // Taking the expiry also clears it, so a caller that asks each frame acts on it once.
    EXPECT_FALSE(timer.take_expired());
    // Further ticks change nothing.
    timer.tick(1);
    EXPECT_FALSE(timer.take_expired());
    EXPECT_EQ(timer.remaining, 0);

    // Reset stops without an expiry to report.
    timer.start();
    timer.reset();
    timer.tick(5);
    EXPECT_FALSE(timer.take_expired());
}

TEST(Countdown, StartsWithinTheSpread) {
    countdown timer;
    timer.range_set(10, 4);
    for (int i = 0; i < 200; ++i) {
        timer.start();
        // The spread is centred on the base: 10 - 4 / 2 = 8 can be drawn, 10 + 4 / 2 = 12 cannot.
        EXPECT_GE(timer.remaining, 8);
        EXPECT_LT(timer.remaining, 12);
        // The total is the drawn length, not the base of 10, or the fraction left would not begin
        // at 1.
        EXPECT_EQ(timer.total, timer.remaining);
    }
}

// A 10-frame animation at 25 frames per second, stepped once.
struct animation_case {
    const char* what;
    float position;
    bool loop, pingpong, backward, autorewind;
    float seconds;
    float want_position;
    // The reversed flag is not the backward setting: the looping backward case expects false.
    bool want_playing, want_complete, want_reversed;
};

TEST(GenericAnimation, OneStep) {
    // A step moves 25 x seconds frames. A single run stops on frame 9 or 0; a loop wraps, so 1 +
    // 30 = 31 gives 1 and 0.2 - 0.5 = -0.3 gives 9.7; pingpong mirrors 10.3 at 10 into 9.7.
    // Autorewind ends on the frame its direction starts from, 0 or 9.
    const animation_case cases[] = {
        {"inside", 2, false, false, false, false, 0.1f, 4.5f, true, false, false},
        {"once, forward", 0, false, false, false, false, 0.4f, 9, false, true, false},
        {"once, backward", 1, false, false, true, false, 0.1f, 0, false, true, false},
        {"loop", 9.8f, true, false, false, false, 0.02f, 0.3f, true, false, false},
        {"loop, backward", 0.2f, true, false, true, false, 0.02f, 9.7f, true, false, false},
        {"loop, many runs", 1, true, false, false, false, 1.2f, 1, true, false, false},
        {"pingpong at the end", 9.8f, true, true, false, false, 0.02f, 9.7f, true, false, true},
        {"autorewind", 9.8f, false, false, false, true, 0.02f, 0, false, true, false},
        {"autorewind, backward", 0.2f, false, false, true, true, 0.02f, 9, false, true, true},
    };
    for (const animation_case& c : cases) {
        generic_animation anim;
        anim.frames = 10;
        anim.position = c.position;
        anim.loop = c.loop;
        anim.pingpong = c.pingpong;
        anim.backward = c.backward;
        anim.autorewind = c.autorewind;
        anim.advance(c.seconds);
        EXPECT_NEAR(anim.position, c.want_position, 1e-4) << c.what;
        EXPECT_EQ(anim.playing, c.want_playing) << c.what;
        EXPECT_EQ(anim.completed, c.want_complete) << c.what;
        EXPECT_EQ(anim.reversed_now, c.want_reversed) << c.what;
    }
}

TEST(GenericAnimation, PingpongBouncesAtZeroToo) {
    generic_animation anim;
    anim.frames = 10;
    anim.loop = anim.pingpong = true;
    anim.position = 9.8f;
    anim.advance(0.02f);
    ASSERT_TRUE(anim.reversed_now);
    // Backward now: 9.7 - 25 x 0.4 = -0.3, bounced to 0.3 and forward again.
    anim.advance(0.4f);
    EXPECT_NEAR(anim.position, 0.3f, 1e-4);
    EXPECT_FALSE(anim.reversed_now);
}

TEST(GenericAnimation, PlayingAndStopping) {
    generic_animation anim;
    EXPECT_TRUE(anim.playing);
    EXPECT_EQ(anim.speed, 25);
    // No frames: nothing moves.
    anim.advance(1);
    EXPECT_EQ(anim.position, 0);

    anim.frames = 10;
    anim.play_set(false);
    anim.advance(0.1f);
    EXPECT_EQ(anim.position, 0);
    // Set by hand in place of an earlier finish, which starting again must wipe.
    anim.completed = true;
    anim.play_set(true);
    EXPECT_FALSE(anim.completed);
    anim.advance(0.1f);
    EXPECT_NEAR(anim.position, 2.5f, 1e-5);

    // Stopping with autorewind goes back to the first frame, or the last one backward.
    anim.autorewind = true;
    anim.play_set(false);
    EXPECT_EQ(anim.position, 0);
    EXPECT_TRUE(anim.completed);
    anim.backward = true;
    anim.play_set(true);
    anim.play_set(false);
    EXPECT_EQ(anim.position, 9);
    EXPECT_TRUE(anim.reversed_now);
}

TEST(FrameTimers, FollowTheGameFrameTime) {
    countdown timer;
    timer.range_set(0.5f, 0);
    timer.start();
    generic_animation anim;
    anim.frames = 10;
    game_frame_time_set(0.2f);
    // Without an argument both take the game frame time: 0.5 - 0.2 leaves 0.3 s, and 25 x 0.2
    // moves 5 frames.
    timer.tick();
    anim.advance();
    EXPECT_NEAR(timer.remaining, 0.3f, 1e-6);
    EXPECT_NEAR(anim.position, 5, 1e-5);
    // A paused game stands still.
    game_frame_time_set(0.2f, true);
    timer.tick();
    anim.advance();
    EXPECT_NEAR(timer.remaining, 0.3f, 1e-6);
    EXPECT_NEAR(anim.position, 5, 1e-5);
    game_frame_time_set(0.2f);
    timer.tick();
    // The tick before left 0.1 s, so it takes this one to pass zero.
    timer.tick();
    EXPECT_TRUE(timer.take_expired());
    game_frame_time_set(0);
}

}  // namespace

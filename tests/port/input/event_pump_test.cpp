#include "port/input/event_pump.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "port/input/key_codes.h"
#include "tests/hang_bound.h"
#include "tests/port/input/pump_fixture.h"

namespace port {
namespace {

// A 640 x 480 window showing a 600 x 480 game area (letterbox offset 20, 0), and a pump on it.
class EventPumpTest : public port_test::PumpFixture {
protected:
    EventPumpTest() { gameSize_ = {600, 480}; }

    void Push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }

    SDL_Event Mouse(Uint32 type, int x, int y, Uint8 button = 0, Uint8 clicks = 1) {
        SDL_Event e;
        SDL_zero(e);
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.windowID = window_->Id();
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.windowID = window_->Id();
            e.button.button = button;
            e.button.clicks = clicks;
            e.button.x = x;
            e.button.y = y;
        }
        return e;
    }

    SDL_Event Key(Uint32 type, SDL_Keycode sym, Uint16 mod, bool repeat = false) {
        SDL_Event e;
        SDL_zero(e);
        e.type = type;
        e.key.windowID = window_->Id();
        e.key.keysym.sym = sym;
        e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
        e.key.keysym.mod = mod;
        e.key.repeat = repeat ? 1 : 0;
        return e;
    }

    SDL_Event WindowEvent(Uint8 what, int data1 = 0, int data2 = 0) {
        SDL_Event e;
        SDL_zero(e);
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = window_->Id();
        e.window.event = what;
        e.window.data1 = data1;
        e.window.data2 = data2;
        return e;
    }

    InputEvent Next() {
        InputEvent event;
        EXPECT_TRUE(pump_->Poll(&event));
        return event;
    }
};

TEST_F(EventPumpTest, MouseEventsCarryGameSpacePositions) {
    Push(Mouse(SDL_MOUSEMOTION, 20, 0));
    Push(Mouse(SDL_MOUSEBUTTONDOWN, 120, 40, SDL_BUTTON_LEFT, 2));
    Push(Mouse(SDL_MOUSEBUTTONUP, 10, 479, SDL_BUTTON_RIGHT));
    Push(Mouse(SDL_MOUSEBUTTONDOWN, 5, 5, SDL_BUTTON_X2));
    struct Expected {
        EventKind kind;
        MouseButton button;
        int clicks;
        Point game;
        Point buffer;
    };
    const Expected expected[] = {
        {EventKind::kMouseMove, MouseButton::kLeft, 0, {0, 0}, {20, 0}},
        {EventKind::kMouseDown, MouseButton::kLeft, 2, {100, 40}, {120, 40}},
        {EventKind::kMouseUp, MouseButton::kRight, 1, {-10, 479}, {10, 479}},
        {EventKind::kMouseDown, MouseButton::kExtra2, 1, {-15, 5}, {5, 5}},
    };
    for (const Expected& e : expected) {
        const InputEvent got = Next();
        EXPECT_EQ(got.kind, e.kind);
        EXPECT_EQ(got.button, e.button);
        EXPECT_EQ(got.clicks, e.clicks);
        EXPECT_EQ(got.position, e.game);
        EXPECT_EQ(got.bufferPosition, e.buffer);
    }
    InputEvent none;
    EXPECT_FALSE(pump_->Poll(&none));
}

TEST_F(EventPumpTest, WheelReportsDirectionAndDropsSidewaysScrolls) {
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = window_->Id();
    e.wheel.y = 1;
    Push(e);
    e.wheel.y = 0;
    e.wheel.x = 3;
    Push(e);
    e.wheel.y = 2;
    e.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    Push(e);
    InputEvent got = Next();
    EXPECT_EQ(got.kind, EventKind::kMouseWheel);
    EXPECT_EQ(got.wheel, 1);
    got = Next();
    EXPECT_EQ(got.kind, EventKind::kMouseWheel);
    EXPECT_EQ(got.wheel, -2);
    EXPECT_FALSE(pump_->Poll(&got));
}

TEST_F(EventPumpTest, KeysCarryCodesModifiersAndControlCharacters) {
    Push(Key(SDL_KEYDOWN, SDLK_LSHIFT, KMOD_LSHIFT));
    Push(Key(SDL_KEYDOWN, SDLK_INSERT, KMOD_LSHIFT));
    Push(Key(SDL_KEYDOWN, SDLK_BACKSPACE, KMOD_NONE, true));
    Push(Key(SDL_KEYUP, SDLK_BACKSPACE, KMOD_NONE));
    Push(Key(SDL_KEYDOWN, SDLK_p, KMOD_LCTRL));
    Push(Key(SDL_KEYDOWN, SDLK_RETURN, KMOD_LALT));
    struct Expected {
        EventKind kind;
        int key;
        int modifiers;
        bool repeat;
        std::string text;
    };
    const Expected expected[] = {
        {EventKind::kKeyDown, key::kShiftKey, 1, false, ""},
        {EventKind::kKeyDown, key::kPaste, 9, false, ""},
        {EventKind::kKeyDown, key::kBackspace, 0, true, ""},
        {EventKind::kText, 0, 0, false, "\b"},
        {EventKind::kKeyUp, key::kBackspace, 0, false, ""},
        {EventKind::kKeyDown, 'P', 2, false, ""},
        {EventKind::kText, 0, 2, false, "\x10"},
        {EventKind::kKeyDown, key::kEnter, 4, false, ""},  // Alt+Enter types nothing
    };
    for (const Expected& e : expected) {
        const InputEvent got = Next();
        EXPECT_EQ(got.kind, e.kind) << e.key;
        EXPECT_EQ(got.key, e.key);
        EXPECT_EQ(got.modifiers, e.modifiers) << e.key;
        EXPECT_EQ(got.repeat, e.repeat);
        EXPECT_EQ(got.text, e.text);
    }
    InputEvent none;
    EXPECT_FALSE(pump_->Poll(&none));
}

TEST_F(EventPumpTest, TypedTextArrivesAsUtf8) {
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_TEXTINPUT;
    e.text.windowID = window_->Id();
    const char typed[] = "\xC3\xA9\xF0\x9F\x8E\xB2";  // "é" and a character beyond 0xFFFF
    std::memcpy(e.text.text, typed, sizeof(typed));
    Push(e);
    const InputEvent got = Next();
    EXPECT_EQ(got.kind, EventKind::kText);
    EXPECT_EQ(got.text, typed);
}

TEST_F(EventPumpTest, WindowEventsBecomeCloseActivationResizeAndDisplayChanges) {
    Push(WindowEvent(SDL_WINDOWEVENT_CLOSE));
    Push(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    Push(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
    Push(WindowEvent(SDL_WINDOWEVENT_MINIMIZED));
    Push(WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 800, 600));
    Push(WindowEvent(SDL_WINDOWEVENT_EXPOSED));
    Push(WindowEvent(SDL_WINDOWEVENT_LEAVE));
    SDL_Event quit;
    SDL_zero(quit);
    quit.type = SDL_QUIT;
    Push(quit);
    SDL_Event display;
    SDL_zero(display);
    display.type = SDL_DISPLAYEVENT;
    display.display.event = SDL_DISPLAYEVENT_CONNECTED;
    Push(display);
    InputEvent got = Next();
    EXPECT_EQ(got.kind, EventKind::kClose);
    got = Next();
    EXPECT_EQ(got.kind, EventKind::kActivate);
    EXPECT_FALSE(got.active);
    got = Next();
    EXPECT_EQ(got.kind, EventKind::kActivate);
    EXPECT_TRUE(got.active);
    got = Next();
    EXPECT_EQ(got.kind, EventKind::kActivate);
    EXPECT_FALSE(got.active);
    got = Next();
    EXPECT_EQ(got.kind, EventKind::kResized);
    EXPECT_EQ(got.size, (Size{800, 600}));
    EXPECT_EQ(Next().kind, EventKind::kExposed);
    EXPECT_EQ(Next().kind, EventKind::kMouseLeave);
    EXPECT_EQ(Next().kind, EventKind::kClose);
    EXPECT_EQ(Next().kind, EventKind::kDisplayChanged);
}

TEST_F(EventPumpTest, EventsOfOtherWindowsAreIgnored) {
    SDL_Event e = Mouse(SDL_MOUSEMOTION, 1, 1);
    e.motion.windowID = window_->Id() + 100;
    Push(e);
    InputEvent got;
    EXPECT_FALSE(pump_->Poll(&got));
}

// Decided by the timer's own count of its firings, not by how long the test sleeps: on a
// loaded machine the timer simply comes due later.
TEST_F(EventPumpTest, TimerTicksDoNotPileUp) {
    ASSERT_TRUE(pump_->StartTimer(5));
    EXPECT_EQ(pump_->TimerInterval(), 5);
    InputEvent got;
    ASSERT_TRUE(pump_->Wait(&got, ks50_testing::kHangMilliseconds));
    EXPECT_EQ(got.kind, EventKind::kTimer);
    // However often the timer comes due while the loop is away, one tick waits for it.
    const unsigned taken = EventPump::TimesTimerWasDue();
    ASSERT_TRUE(ks50_testing::WaitUntil([&] { return EventPump::TimesTimerWasDue() >= taken + 5; }))
        << "the timer stopped coming due";
    pump_->StopTimer();
    EXPECT_EQ(pump_->TimerInterval(), 0);
    // SDL's poll ends a pass at a mark it leaves in the queue, and a tick pushed behind the
    // mark comes in the next pass: two passes take everything queued.
    int ticks = 0;
    for (int pass = 0; pass < 2; ++pass) {
        while (pump_->Poll(&got)) {
            ticks += got.kind == EventKind::kTimer ? 1 : 0;
        }
    }
    EXPECT_EQ(ticks, 1);
    // A stopped timer adds nothing more, not even from a call its thread had begun.
    EXPECT_FALSE(pump_->Wait(&got, 50));
}

TEST_F(EventPumpTest, RaiseRequestsArriveFromOtherThreads) {
    std::thread other([] { EventPump::PostRaiseRequest(); });
    other.join();
    InputEvent got;
    ASSERT_TRUE(pump_->Wait(&got, ks50_testing::kHangMilliseconds));
    EXPECT_EQ(got.kind, EventKind::kRaise);
}

TEST_F(EventPumpTest, ARestingPointerHovers) {
    pump_->SetHoverTime(20);
    InputEvent got;
    EXPECT_FALSE(pump_->Wait(&got, 50));  // no hover before the pointer was seen
    Push(Mouse(SDL_MOUSEMOTION, 100, 100));
    ASSERT_TRUE(pump_->Poll(&got));
    EXPECT_EQ(got.kind, EventKind::kMouseMove);
    ASSERT_TRUE(pump_->Wait(&got, ks50_testing::kHangMilliseconds));
    EXPECT_EQ(got.kind, EventKind::kMouseHover);
    Push(WindowEvent(SDL_WINDOWEVENT_LEAVE));
    ASSERT_TRUE(pump_->Poll(&got));
    EXPECT_EQ(got.kind, EventKind::kMouseLeave);
    EXPECT_FALSE(pump_->Wait(&got, 50));  // no hover once the pointer has left
}

// Events the pump makes itself carry the pointer of the last mouse event it delivered: a hover
// or a key after input pushed into the queue (as the input script pushes it, which never moves
// SDL's own pointer) must not take the pointer back to where SDL last saw it, which would let
// a pressed button go as the pointer "leaves" it.
TEST_F(EventPumpTest, EventsMadeNowCarryThePointerOfTheLastMouseEvent) {
    pump_->SetHoverTime(20);
    InputEvent moved;
    Push(Mouse(SDL_MOUSEMOTION, 300, 200));
    ASSERT_TRUE(pump_->Poll(&moved));
    ASSERT_EQ(moved.kind, EventKind::kMouseMove);
    InputEvent got;
    ASSERT_TRUE(pump_->Wait(&got, ks50_testing::kHangMilliseconds));
    ASSERT_EQ(got.kind, EventKind::kMouseHover);
    EXPECT_EQ(got.position, moved.position);
    EXPECT_EQ(got.bufferPosition, moved.bufferPosition);

    pump_->SetHoverTime(60 * 1000);
    InputEvent pressed;
    Push(Mouse(SDL_MOUSEBUTTONDOWN, 420, 310, SDL_BUTTON_LEFT));
    ASSERT_TRUE(pump_->Poll(&pressed));
    ASSERT_EQ(pressed.kind, EventKind::kMouseDown);
    Push(Key(SDL_KEYDOWN, SDLK_a, KMOD_NONE));
    ASSERT_TRUE(pump_->Wait(&got, ks50_testing::kHangMilliseconds));
    ASSERT_EQ(got.kind, EventKind::kKeyDown);
    EXPECT_EQ(got.position, pressed.position);
}

}  // namespace
}  // namespace port

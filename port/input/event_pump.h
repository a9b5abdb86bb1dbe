// Turns SDL's event queue into InputEvent records, one at a time, for the main loop.
//
// Besides the desktop's events the pump delivers a periodic tick (StartTimer) and requests
// from other starts of the program to come forward (PostRaiseRequest, callable from any
// thread). Mouse positions are mapped into game space through the window's geometry.
#pragma once

#include <cstdint>
#include <deque>

#include "port/input/input_event.h"
#include "port/window/video.h"

union SDL_Event;

namespace port {

class Window;

class EventPump {
public:
    // How long the pointer rests before a hover event: the Windows default.
    static constexpr int kDefaultHoverMilliseconds = 400;

    EventPump();
    ~EventPump();
    EventPump(const EventPump&) = delete;
    EventPump& operator=(const EventPump&) = delete;

    bool IsReady() const { return ready_; }

    // The game window whose events are reported and whose geometry maps positions; null maps
    // window points one to one. Not owned.
    void SetWindow(const Window* window);
    void SetHoverTime(int milliseconds) { hoverMilliseconds_ = milliseconds; }

    // The next event, without waiting. False when none is waiting.
    bool Poll(InputEvent* event);
    // The next event, waiting up to the time given (negative: for ever). False on time-out.
    bool Wait(InputEvent* event, int timeoutMilliseconds);

    // Starts (or restarts with a new interval) the periodic tick. Ticks do not pile up: while
    // one waits in the queue no other is added. One timer runs per process: starting one
    // ends the ticks of another pump's.
    bool StartTimer(int intervalMilliseconds);
    // Once it returns no further tick comes, not even from a call the timer thread had begun.
    void StopTimer();
    // The running timer's interval; 0 when none runs.
    int TimerInterval() const { return timerInterval_; }
    // How often the running timer has come due in this process, each time adding a tick
    // unless one was waiting: a caller can wait on the timer itself rather than on a clock.
    static unsigned TimesTimerWasDue();

    // Queues a kRaise event. Safe from any thread (the single-instance listener's).
    static void PostRaiseRequest();
    // Queues a close request (kClose), as the desktop's quit does. Safe from any thread (the
    // thread that takes the system's end signals).
    static void PostCloseRequest();

private:
    // True when the SDL event became a record (possibly more, queued in pending_).
    bool Translate(const SDL_Event& sdl, InputEvent* event);
    bool TakePending(InputEvent* event);
    bool HoverDue(std::uint32_t now) const;
    void FillPointer(InputEvent* event, int windowX, int windowY) const;
    void PointerSeen(int windowX, int windowY);
    // The pointer for an event made now (a tick, a hover, a key): where the last mouse event
    // delivered put it. SDL's own pointer can be ahead of motions still queued, and events
    // pushed into the queue (the input script's) never move it at all; before any mouse
    // event, SDL's pointer.
    void FillPointerNow(InputEvent* event) const;
    bool IsOurWindow(std::uint32_t windowId) const;
    // The modifier keys held as of the last key event delivered: SDL's own state is ahead of
    // events still queued, and events pushed into the queue (the input script's Shift held for
    // a click) never change it at all; before any key event, SDL's state.
    int ModifiersNow() const;

    VideoSystem video_;
    bool timerSystem_ = false;
    bool ready_ = false;
    const Window* window_ = nullptr;
    std::deque<InputEvent> pending_;
    int timerId_ = 0;
    std::uintptr_t timer_ = 0;  // our timer's number among those the process started
    int timerInterval_ = 0;
    int hoverMilliseconds_ = kDefaultHoverMilliseconds;
    bool pointerInside_ = false;
    bool pointerSeen_ = false;
    int pointerX_ = 0;  // window pixels of the last mouse event delivered
    int pointerY_ = 0;
    std::uint32_t lastRest_ = 0;  // SystemMilliseconds of the last move or hover
    bool keySeen_ = false;
    std::uint16_t keyModifiers_ = 0;  // SDL's modifier mask of the last key event
};

}  // namespace port

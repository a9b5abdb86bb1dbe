/*
 * Hands the main loop one InputEvent at a time, made from SDL's queue. Poll gives out records left
 * in pending_ first, then runs queued SDL events through Translate until one yields a record, and
 * makes a hover once the queue is empty; Wait repeats Poll around a sleep in SDL cut to the
 * time-out and the next hover. The timer callback and the Post functions touch no pump: they push
 * SDL events that Translate later turns into records. Timer state belongs to the process, so it
 * lives outside the class, its current number guarded by gTimerLock.
 */
#include "port/input/event_pump.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>

#include "port/input/key_codes.h"
#include "port/time/clock.h"
#include "port/window/window.h"

namespace port {

namespace {

// SDL event numbers of our own two events, registered once per process.
struct OwnEventTypes {
    // 0 stands for "not registered". No real SDL event has that number, so the comparisons in
    // Translate then match nothing.
    Uint32 timer = 0;
    Uint32 raise = 0;
};

// The first caller registers, whichever thread it is on: PostRaiseRequest may get here before a
// pump exists. call_once makes the others wait until both numbers are written. After a failed
// registration both stay 0 and it is not tried again.
const OwnEventTypes& OwnEvents() {
    static OwnEventTypes types;
    static std::once_flag once;
    std::call_once(once, [] {
        const Uint32 first = SDL_RegisterEvents(2);
        // SDL answers with the highest Uint32 when too few numbers are free; otherwise the two are
        // consecutive, so the second is first + 1.
        if (first != static_cast<Uint32>(-1)) {
            types.timer = first;
            types.raise = first + 1;
        }
    });
    return types;
}

// A tick waits in the queue at most once, like Windows timer messages: a main loop that falls
// behind must not find a backlog of ticks.
std::atomic<bool> gTickQueued{false};

// Ticks share SDL's one event queue, so one timer runs per process: the current one, by number
// (0: none). SDL's removal of a timer does not wait for a call of it already under way, so a
// tick is pushed only under this lock and only by the current timer: once StopTimer has
// returned, no tick of the stopped timer can still arrive.
std::mutex gTimerLock;
std::uintptr_t gCurrentTimer = 0;
// Counts up and is not reused, so a late call of an old timer cannot pass for the new one: after a
// restart turns timer 1 into timer 2, a call still carrying 1 finds 2 in gCurrentTimer and pushes
// nothing.
std::uintptr_t gTimersStarted = 0;
std::atomic<unsigned> gTimesDue{0};

// SDL's timer callback, run outside the main loop's thread. The timer's number travels in the
// pointer argument itself, so there is no object to outlive. Returning 0 makes SDL cancel the
// timer; returning the interval keeps it going.
Uint32 PushTick(Uint32 interval, void* timer) {
    std::lock_guard<std::mutex> lock(gTimerLock);
    if (reinterpret_cast<std::uintptr_t>(timer) != gCurrentTimer) {
        return 0;
    }
    ++gTimesDue;
    // The flag goes up before the push. Set afterwards, it could come after Translate had already
    // taken the tick and lowered it, and would then stay up with no tick in the queue, silencing
    // the timer.
    if (!gTickQueued.exchange(true)) {
        SDL_Event event;
        SDL_zero(event);
        event.type = OwnEvents().timer;
        // An event that was filtered out or refused will never reach Translate, so the flag is
        // lowered here; otherwise no later tick would be pushed.
        if (SDL_PushEvent(&event) != 1) {
            gTickQueued = false;
        }
    }
    return interval;
}

// For a button outside the five, the returned kLeft means nothing; the caller must look at known
// and drop the event.
MouseButton ButtonFromSdl(Uint8 button, bool* known) {
    *known = true;
    switch (button) {
        case SDL_BUTTON_LEFT:
            return MouseButton::kLeft;
        case SDL_BUTTON_RIGHT:
            return MouseButton::kRight;
        case SDL_BUTTON_MIDDLE:
            return MouseButton::kMiddle;
        case SDL_BUTTON_X1:
            return MouseButton::kExtra1;
        case SDL_BUTTON_X2:
            return MouseButton::kExtra2;
        default:
            *known = false;
            return MouseButton::kLeft;
    }
}

}  // namespace

EventPump::EventPump() {
    if (!video_.IsReady()) {
        return;
    }
    if (SDL_InitSubSystem(SDL_INIT_TIMER) != 0) {
        return;
    }
    // Noted apart from ready_, so that the destructor balances the SDL_InitSubSystem call even
    // when the event numbers could not be had.
    timerSystem_ = true;
    const OwnEventTypes& own = OwnEvents();
    // Both numbers come from one registration, so testing the timer's covers the raise event as
    // well.
    ready_ = own.timer != 0;
    SDL_StartTextInput();
}

// The timer has to end before its SDL subsystem does. video_ is a member and so is destroyed after
// this body, last of the three.
EventPump::~EventPump() {
    StopTimer();
    if (timerSystem_) {
        SDL_QuitSubSystem(SDL_INIT_TIMER);
    }
}

void EventPump::SetWindow(const Window* window) {
    window_ = window;
}

// Any earlier timer of this pump is stopped first, even when the new interval is then refused, so
// a false return leaves this pump without a timer.
bool EventPump::StartTimer(int intervalMilliseconds) {
    StopTimer();
    if (!ready_ || intervalMilliseconds <= 0) {
        return false;
    }
    std::uintptr_t timer = 0;
    {
        std::lock_guard<std::mutex> lock(gTimerLock);
        // The number becomes current before SDL_AddTimer, because the callback may run before that
        // call returns. A tick that did not find its number would return 0 and cancel the timer at
        // birth. The lock is let go first so that such a tick can take it.
        timer = gCurrentTimer = ++gTimersStarted;
    }
    timerId_ = SDL_AddTimer(static_cast<Uint32>(intervalMilliseconds), PushTick,
                            reinterpret_cast<void*>(timer));
    if (timerId_ == 0) {
        std::lock_guard<std::mutex> lock(gTimerLock);
        gCurrentTimer = 0;
        return false;
    }
    timer_ = timer;
    timerInterval_ = intervalMilliseconds;
    return true;
}

// Withdrawing the number comes before the removal: taking the lock waits out a push under way, and
// a call that starts later finds a different number and gives up.
void EventPump::StopTimer() {
    if (timerId_ == 0) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(gTimerLock);
        // Another pump may have started a timer since; its number is left alone, so stopping an
        // old timer does not silence the newer one.
        if (gCurrentTimer == timer_) {
            gCurrentTimer = 0;
        }
    }
    SDL_RemoveTimer(timerId_);
    timerId_ = 0;
    timer_ = 0;
    timerInterval_ = 0;
}

// The count is not reset by a restart, so compare two readings: 7 before and 8 after means the
// timer came due once in between, even if that tick was merged with one already waiting.
unsigned EventPump::TimesTimerWasDue() {
    return gTimesDue.load();
}

void EventPump::PostRaiseRequest() {
    const Uint32 type = OwnEvents().raise;
    // The request is dropped when there is no event number for it or SDL's event system is not
    // running, since there is then no queue to carry it.
    if (type == 0 || SDL_WasInit(SDL_INIT_EVENTS) == 0) {
        return;
    }
    SDL_Event event;
    SDL_zero(event);
    event.type = type;
    SDL_PushEvent(&event);
}

void EventPump::PostCloseRequest() {
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0) {
        return;
    }
    SDL_Event event;
    SDL_zero(event);
    // Uses SDL's own quit event, so it takes the same path through Translate as a quit from the
    // desktop and needs no registered number.
    event.type = SDL_QUIT;
    SDL_PushEvent(&event);
}

bool EventPump::TakePending(InputEvent* event) {
    if (pending_.empty()) {
        return false;
    }
    *event = std::move(pending_.front());
    pending_.pop_front();
    return true;
}

// The unsigned subtraction survives the counter's wrap: with lastRest_ at 4294967280 and now at 5
// it gives 21 milliseconds, not a huge or negative time.
bool EventPump::HoverDue(std::uint32_t now) const {
    return pointerInside_ && now - lastRest_ >= static_cast<std::uint32_t>(hoverMilliseconds_);
}

bool EventPump::Poll(InputEvent* event) {
    // A pending text record belongs to the key-down delivered just before it, so it must go out
    // before anything newer from SDL's queue.
    if (TakePending(event)) {
        return true;
    }
    if (!ready_) {
        return false;
    }
    SDL_Event sdl;
    // Events that Translate turns down are used up here and the next is tried, so one call may
    // take several from the queue.
    while (SDL_PollEvent(&sdl) != 0) {
        if (Translate(sdl, event)) {
            return true;
        }
    }
    // Hover is looked at only with the queue empty: a motion still waiting there would have
    // restarted the rest time.
    const std::uint32_t now = SystemMilliseconds();
    if (HoverDue(now)) {
        // Windows asks for the next hover right after delivering one, so a pointer that keeps
        // resting hovers again after each hover time.
        lastRest_ = now;
        *event = InputEvent();
        event->kind = EventKind::kMouseHover;
        event->modifiers = ModifiersNow();
        FillPointerNow(event);
        return true;
    }
    return false;
}

// Both SDL and Poll can come back with nothing for the caller, so the time left is worked out anew
// on each round from the fixed start.
bool EventPump::Wait(InputEvent* event, int timeoutMilliseconds) {
    const std::uint32_t start = SDL_GetTicks();
    for (;;) {
        if (Poll(event)) {
            return true;
        }
        // A pump that never became ready gets no events, so even an endless wait returns at once.
        if (!ready_) {
            return false;
        }
        int wait = -1;
        if (timeoutMilliseconds >= 0) {
            const std::uint32_t spent = SDL_GetTicks() - start;
            if (spent >= static_cast<std::uint32_t>(timeoutMilliseconds)) {
                return false;
            }
            wait = timeoutMilliseconds - static_cast<int>(spent);
        }
        // Sleep no longer than the hover needs. With 1000 ms left and the pointer at rest for 150
        // of 400 ms, the sleep is 250 ms; the next Poll then makes the hover. The clamp to 0
        // matters because a negative wait means for ever below.
        if (pointerInside_) {
            const std::uint32_t rested = SystemMilliseconds() - lastRest_;
            const int untilHover = rested >= static_cast<std::uint32_t>(hoverMilliseconds_)
                                       ? 0
                                       : hoverMilliseconds_ - static_cast<int>(rested);
            wait = wait < 0 ? untilHover : std::min(wait, untilHover);
        }
        SDL_Event sdl;
        const int got = wait < 0 ? SDL_WaitEvent(&sdl) : SDL_WaitEventTimeout(&sdl, wait);
        if (got != 0 && Translate(sdl, event)) {
            return true;
        }
    }
}

// Window 0 marks an event tied to no window and is let through; without a window set, everything
// is.
bool EventPump::IsOurWindow(std::uint32_t windowId) const {
    return window_ == nullptr || windowId == 0 || windowId == window_->Id();
}

void EventPump::FillPointer(InputEvent* event, int windowX, int windowY) const {
    if (window_ == nullptr) {
        event->bufferPosition = Point{windowX, windowY};
        event->position = event->bufferPosition;
        return;
    }
    // Asked for afresh for each event, so a resize or a new letterbox applies from the next
    // position on.
    const ViewGeometry geometry = window_->Geometry();
    event->bufferPosition = geometry.WindowToBuffer(windowX, windowY);
    event->position = geometry.WindowToGame(windowX, windowY);
}

void EventPump::FillPointerNow(InputEvent* event) const {
    int x = pointerX_;
    int y = pointerY_;
    if (!pointerSeen_) {
        SDL_GetMouseState(&x, &y);
    }
    FillPointer(event, x, y);
}

int EventPump::ModifiersNow() const {
    return HeldModifiers(keySeen_ ? keyModifiers_ : std::uint16_t(SDL_GetModState()));
}

void EventPump::PointerSeen(int windowX, int windowY) {
    pointerSeen_ = true;
    pointerX_ = windowX;
    pointerY_ = windowY;
}

// Resets the record before anything else, so fields an event kind does not set hold their
// defaults, and *event is overwritten even when the answer is false. The two own events are
// compared ahead of the switch because their numbers are known only at run time.
bool EventPump::Translate(const SDL_Event& sdl, InputEvent* event) {
    const OwnEventTypes& own = OwnEvents();
    *event = InputEvent();
    if (sdl.type == own.timer) {
        // Lowered as the tick is taken, not after the game has handled it, so the timer can queue
        // one further tick during a long frame.
        gTickQueued = false;
        event->kind = EventKind::kTimer;
        FillPointerNow(event);
        return true;
    }
    if (sdl.type == own.raise) {
        event->kind = EventKind::kRaise;
        FillPointerNow(event);
        return true;
    }
    switch (sdl.type) {
        case SDL_QUIT:
            event->kind = EventKind::kClose;
            event->modifiers = ModifiersNow();
            FillPointerNow(event);
            return true;
        case SDL_WINDOWEVENT: {
            if (!IsOurWindow(sdl.window.windowID)) {
                return false;
            }
            event->modifiers = ModifiersNow();
            FillPointerNow(event);
            switch (sdl.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    event->kind = EventKind::kClose;
                    return true;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    event->kind = EventKind::kActivate;
                    event->active = true;
                    return true;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                case SDL_WINDOWEVENT_MINIMIZED:
                    event->kind = EventKind::kActivate;
                    event->active = false;
                    return true;
                case SDL_WINDOWEVENT_LEAVE:
                    // Ends hovering until the next motion inside the window; without this Wait
                    // would keep waking for hovers over other windows.
                    pointerInside_ = false;
                    event->kind = EventKind::kMouseLeave;
                    return true;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    event->kind = EventKind::kResized;
                    event->size = Size{sdl.window.data1, sdl.window.data2};
                    return true;
                case SDL_WINDOWEVENT_EXPOSED:
                    event->kind = EventKind::kExposed;
                    return true;
                default:
                    return false;
            }
        }
        case SDL_DISPLAYEVENT:
            event->kind = EventKind::kDisplayChanged;
            event->modifiers = ModifiersNow();
            FillPointerNow(event);
            return true;
        case SDL_MOUSEMOTION:
            if (!IsOurWindow(sdl.motion.windowID)) {
                return false;
            }
            pointerInside_ = true;
            // Only motion restarts the rest time. It is the moment of delivery that counts here,
            // not the event's own time stamp.
            lastRest_ = SystemMilliseconds();
            event->kind = EventKind::kMouseMove;
            event->modifiers = ModifiersNow();
            PointerSeen(sdl.motion.x, sdl.motion.y);
            FillPointer(event, sdl.motion.x, sdl.motion.y);
            return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            bool known = false;
            event->button = ButtonFromSdl(sdl.button.button, &known);
            if (!known || !IsOurWindow(sdl.button.windowID)) {
                return false;
            }
            event->kind =
                sdl.type == SDL_MOUSEBUTTONDOWN ? EventKind::kMouseDown : EventKind::kMouseUp;
            event->clicks = sdl.button.clicks;
            event->modifiers = ModifiersNow();
            PointerSeen(sdl.button.x, sdl.button.y);
            FillPointer(event, sdl.button.x, sdl.button.y);
            return true;
        }
        case SDL_MOUSEWHEEL: {
            if (!IsOurWindow(sdl.wheel.windowID)) {
                return false;
            }
            int notches = sdl.wheel.y;
            // A flipped device reports the opposite sign, so it is turned back: -1 flipped becomes
            // 1, forward.
            if (sdl.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
                notches = -notches;
            }
            // A sideways scroll has no meaning for the game.
            if (notches == 0) {
                return false;
            }
            event->kind = EventKind::kMouseWheel;
            event->wheel = notches;
            event->modifiers = ModifiersNow();
            FillPointerNow(event);
            return true;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // Taken before the window check, so a modifier change seen with another window still
            // counts for later mouse events.
            keyModifiers_ = sdl.key.keysym.mod;
            keySeen_ = true;
            if (!IsOurWindow(sdl.key.windowID)) {
                return false;
            }
            const SDL_Keycode sym = sdl.key.keysym.sym;
            const Uint16 mod = sdl.key.keysym.mod;
            event->kind = sdl.type == SDL_KEYDOWN ? EventKind::kKeyDown : EventKind::kKeyUp;
            event->key = KeyCodeFromSdl(sym);
            event->repeat = sdl.key.repeat != 0;
            event->modifiers = KeyModifiers(mod, sym);
            FillPointerNow(event);
            // The control character waits in pending_ so that its key-down arrives first. It
            // copies modifiers and positions from that record, so the two agree even if the
            // pointer moves before the second is fetched.
            if (sdl.type == SDL_KEYDOWN) {
                const int character = ControlCharacter(sym, mod);
                if (character != 0) {
                    InputEvent typed;
                    typed.kind = EventKind::kText;
                    typed.text = std::string(1, static_cast<char>(character));
                    typed.modifiers = event->modifiers;
                    typed.position = event->position;
                    typed.bufferPosition = event->bufferPosition;
                    pending_.push_back(std::move(typed));
                }
            }
            return true;
        }
        case SDL_TEXTINPUT:
            if (!IsOurWindow(sdl.text.windowID) || sdl.text.text[0] == '\0') {
                return false;
            }
            event->kind = EventKind::kText;
            event->text = sdl.text.text;
            event->modifiers = ModifiersNow();
            FillPointerNow(event);
            return true;
        default:
            return false;
    }
}

}  // namespace port

// win_base_fx: the base of the game's full windows (window type "win_fx", class name
// "win_base_fx"). On top of `win_base` it
// - asks for a redraw every "refresh_time" milliseconds, so animated content moves even when
//   nothing else changes;
// - runs the window effects of its script's "effects" array (under its children in `Draw`,
//   over them in `PostDraw`);
// - keeps the game's one frame clock: each draw publishes the seconds since this window's
//   previous draw as the game-wide frame time, and keeps them as the window's own;
// - feeds raw pointer and keyboard input into the shared `mouse_state` and `key_state`, and
//   opens the debug console on its shortcut in developer runs;
// - owns the entity container through which the entity under the pointer is told so and
//   clicked (the window's one pointer dispatcher; the game window lends it to the board).
// A paused window freezes its effects and its dispatcher and publishes a frame time of 0.
#pragma once

#include <memory>
#include <vector>

#include "game/model/ent_container.h"
#include "game/windows/win_base.h"

class win_effect;

class win_base_fx : public win_class<win_base_fx, win_base> {
public:
    static constexpr const char* kTypeName = "win_fx";
    static constexpr const char* kClassName = "win_base_fx";
    static constexpr int kDefaultRefreshTime = 16;

    win_base_fx();
    ~win_base_fx() override;

    // Starts the frame clock and the redraw timer and makes the script's effects.
    void Init(KS50::TWindowStyle& style) override;
    // Before the children: the frame clock, then, unless paused, the effects and the pick.
    void Draw() override;
    // After the children: unless paused, the effects' second step.
    void PostDraw() override;
    // The redraw request of the timer.
    bool OnTaskAnimate() override;

    // Every mouse handler takes its event, so pointer input stops at the window.
    bool OnMouseDown(const KS50::TPoint& point) override;
    bool OnMouseUp(const KS50::TPoint& point) override;
    bool OnMouseButton(const KS50::TPoint& point, int button) override;
    bool OnMouseMove(const KS50::TPoint& point) override;
    // Covered by a modal window while a button is held, the window lets go of the buttons and
    // of the mouse: their release comes over the other window.
    bool OnMouseLeave() override;
    // True only when a debug shortcut fired: Shift or Ctrl with C opens or closes the console,
    // Ctrl+P shows or hides the pointer overlay.
    bool OnKeyDown(int keyCode, int modifiers) override;
    bool OnKeyUp(int keyCode) override;
    // Typed text joins the key state's queue; the event goes on.
    bool OnChar(const KS50::TString& text) override;

    // Called by the board's pause and resume, the menu's activation handling and the game
    // window's quit path.
    void pause_set(bool paused) { paused_ = paused; }
    bool paused() const { return paused_; }

    // The window's pointer dispatcher.
    ent_container& container_get() { return container_; }
    int refresh_time_get() const { return refresh_time_; }
    // The frame time of this window's last draw, clamped as the game-wide one and 0 while the
    // window is paused. What must stand still under this window's pause (a letter's typing)
    // reads it: the game-wide time is that of whichever window drew last.
    float frame_time() const { return frame_time_; }
    const std::vector<std::unique_ptr<win_effect>>& effects() const { return effects_; }

protected:
    // The frame clock: the game's frame time is the seconds since this window's previous
    // draw (or its `Init`; 0 at a first draw without one), clamped; while paused both values
    // are 0, and the measurement still restarts, so a resume counts only its own frame.
    void frame_clock_step();

private:
    // Makes the effects of the style's "effects" array, in order.
    void effects_make(KS50::TWindowStyle& style);
    // The point in game (screen) coordinates.
    KS50::TPoint ToScreen(const KS50::TPoint& point) const;
    // From a press on this window until both buttons are up again, every pointer event comes
    // here wherever it happens. The shell captures the pointer, so a release outside the game
    // area still arrives, but the window manager hands it to the window under the point,
    // which is not this one there: without this a held drag would never end.
    void hold_track();

    ent_container container_;
    std::vector<std::unique_ptr<win_effect>> effects_;
    bool paused_ = false;
    bool ticked_ = false;
    float frame_time_ = 0;
    unsigned last_tick_ = 0;
    int refresh_time_ = kDefaultRefreshTime;
};

// win_base_fx: the base of the game's windows (window type "win_fx"). It keeps the game's frame
// clock in its draw step, feeds the pointer and keyboard state from its input handlers (and
// opens the debug console on its shortcut in developer runs), and owns the entity container
// through which the entity under the pointer is picked and clicked.
#pragma once

#include "core/window/window.h"
#include "game/model/ent_container.h"

class win_base_fx : public KS50::TWindow {
public:
    static constexpr const char* kTypeName = "win_fx";

    static void* Create();
    static KS50::TWindowClassId ClassId() { return &win_base_fx::Create; }

    win_base_fx();
    ~win_base_fx() override;

    const char* GetClassName() const override { return "win_base_fx"; }
    bool IsKindOf(KS50::TWindowClassId classId) const override {
        return classId == ClassId() || KS50::TWindow::IsKindOf(classId);
    }
    bool IsA(KS50::TWindowClassId classId) const override { return classId == ClassId(); }

    // Before the children: steps the frame clock, then, unless paused, the window's effects
    // and the container's pick.
    void Draw() override;

    bool OnMouseDown(const KS50::TPoint& point) override;
    bool OnMouseUp(const KS50::TPoint& point) override;
    bool OnMouseButton(const KS50::TPoint& point, int button) override;
    bool OnMouseMove(const KS50::TPoint& point) override;
    bool OnKeyDown(int keyCode, int modifiers) override;
    bool OnKeyUp(int keyCode) override;
    bool OnChar(const KS50::TString& text) override;

    // While paused the window's effects and pick stand still and the frame times read 0.
    void pause_set(bool paused) { paused_ = paused; }
    bool paused() const { return paused_; }

    // The window's entity layers and their drag controller; the board registers the drag
    // targets and fills the layers.
    ent_container& container_get() { return container_; }

protected:
    // The frame clock: the game's frame time is the seconds since this window's previous
    // draw (0 at its first), clamped; the raw frame time the same before the clamp.
    void frame_clock_step();

private:
    // The point in game (screen) coordinates.
    KS50::TPoint ToScreen(const KS50::TPoint& point) const;
    // From a press on this window until both buttons are up again, every pointer event comes
    // here wherever it happens. The shell captures the pointer, so a release outside the game
    // area still arrives, but the window manager hands it to the window under the point,
    // which is not this one there: without this a held drag would never end.
    void hold_track();

    ent_container container_;
    bool paused_ = false;
    bool drawn_ = false;
    int last_draw_ = 0;
};

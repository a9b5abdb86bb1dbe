// A window-script button drawn from a frame animation instead of state pictures: the frames
// play forward while the pointer is over the button and back to the first when it leaves, so
// a quick pass over it plays only part of the way and returns from there. Window type
// "button_animated"; "animfile" and "animext" name the numbered frames, "click_mask" a picture
// whose bright pixels are where the button takes the pointer.
#pragma once

#include "core/window/button.h"
#include "game/model/ent_animation.h"
#include "game/windows/win_base.h"

class button_animated : public win_class<button_animated, KS50::TButton> {
public:
    static constexpr const char* kTypeName = "button_animated";
    static constexpr const char* kClassName = "button_animated";
    static constexpr float kFramesPerSecond = 25;

    // The button's, then the frames of "animfile" and "animext".
    void Init(KS50::TWindowStyle& style) override;
    // The button's, then the hit mask from "click_mask" (nothing when unnamed or missing).
    void PostChildrenInit(KS50::TWindowStyle& style) override;
    // The animation's step and frame at the window's centre.
    void Draw() override;
    // Rollover plays forward from the shown frame, normal plays backward; no sounds and no
    // layers, whatever the state.
    void OnStateChange(int newState, int oldState) override;

    ent_animation animation;
    KS50::TString anim_base;
    KS50::TString anim_ext;
};

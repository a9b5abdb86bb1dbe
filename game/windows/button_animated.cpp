/*
 * Turns the button's state changes into the playback direction of one frame animation. Init loads
 * the frames and leaves them at rest, OnStateChange picks a direction and starts playback, and
 * Draw shows the animation in a 2D section. PostChildrenInit adds an optional hit mask.
 */
#include "game/windows/button_animated.h"

#include "core/render/texture.h"
#include "core/window/window_style.h"
#include "game/model/path_helper.h"
#include "game/windows/section_2d.h"

using KS50::TString;

void button_animated::Init(KS50::TWindowStyle& style) {
    KS50::TButton::Init(style);
    anim_base = style.GetString("animfile", TString());
    anim_ext = style.GetString("animext", TString());
    animation.load_frames(anim_base, anim_ext);
    animation.anim.speed_set(kFramesPerSecond);
    animation.anim.loop = false;
    // At rest until the pointer comes: a counter left playing would run the whole hover
    // animation on the first frames drawn.
    animation.anim.playing = false;
}

void button_animated::PostChildrenInit(KS50::TWindowStyle& style) {
    KS50::TButton::PostChildrenInit(style);
    const TString mask_name = style.GetString("click_mask", TString());
    if (mask_name.IsEmpty()) {
        return;
    }
    const TString found = path_helper::find(mask_name);
    if (found.IsNotEmpty()) {
        SetMask(KS50::TTexture::Get(found).get());
    }
}

void button_animated::Draw() {
    // The cast comes before the halving, so an odd size keeps its half pixel: a width of 75
    // centres at 37.5, not 37.
    in_2d_section([this] {
        animation.draw_at(static_cast<float>(GetWidth()) / 2, static_cast<float>(GetHeight()) / 2);
    });
}

void button_animated::OnStateChange(int newState, int oldState) {
    if (newState == oldState) {
        return;
    }
    // Other states leave direction and playback untouched, so a movement under way goes on through
    // them.
    if (newState == kRollover || newState == kNormal) {
        animation.anim.backward = newState == kNormal;
        animation.anim.play_set(true);
    }
}

// A collection played as an animation: a frame counter steps through the frames, one frame a
// step, or through a custom sequence that shows each picture for a number of steps. With `mix`
// two consecutive frames are cross-faded over that share of a step. Entity kind 4, layout
// kind "animation".
#pragma once

#include <memory>
#include <vector>

#include "core/text/string.h"
#include "game/model/ent_collection.h"
#include "game/model/generic_animation.h"

namespace KS50 {
class TScript;
}

class ent_animation : public ent_collection {
public:
    ent_animation();

    // Advances the counter by the game's frame time and draws its step, mixed with the
    // neighbouring one when `mix` asks for it.
    void draw_at(float px, float py) override;
    // Appends the frame; every frame is one step.
    void add_frame(std::unique_ptr<ent_2d> frame) override;
    // The frames and the custom sequence go; no steps are left.
    void clear() override;

    // Runs the configuration file (found in the game folders) in the script and reads its
    // table `custom_anim`: entry i = {picture name, steps}; the picture folder .. name .. "."
    // .. extension becomes frame i and is shown for that many steps. Without the table nothing
    // changes but the counter, which then has no steps. False when the file is missing, fails
    // or defines no table.
    bool load_custom_anim(const KS50::TString& config_file, const KS50::TString& folder,
                          const KS50::TString& extension);
    // The same in the given script; the one above runs in the window manager's (or, when there
    // is none, in a script of its own).
    bool load_custom_anim(KS50::TScript& script, const KS50::TString& config_file,
                          const KS50::TString& folder, const KS50::TString& extension);
    // Shows the frame of the step (from 0); a step past the end shows nothing.
    void show_step(int step);
    // The number of steps: the frames, or the custom sequence's length.
    int steps_get() const { return steps; }

    float mix = 0;
    bool custom = false;
    // Per step, the 0-based index of the frame shown.
    std::vector<int> sequence;
    generic_animation anim;
    int steps = 0;

private:
    void steps_set(int count);
    // Draws the shown frame of the step at the alpha.
    void draw_step(int step, float step_alpha, float px, float py);
};

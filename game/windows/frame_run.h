// A run of numbered pictures played as a frame animation: the frames "<base>0000.<ext>",
// "<base>0001.<ext>" ... for as long as such files exist, stepped by the game's frame time and
// drawn centred on a point. The window effects and the main menu's logo play their frames with
// it.
#pragma once

#include <memory>
#include <vector>

#include "core/text/string.h"
#include "game/model/generic_animation.h"

namespace KS50 {
class TTexture;
}

class frame_run : public generic_animation {
public:
    // Replaces the frames; the run starts again at its first frame.
    void load_frames(const KS50::TString& base, const KS50::TString& extension);
    // Advances by the frame time, then draws the current frame centred on the point (inside a
    // 2D section). Nothing without frames.
    void draw_at(float px, float py);
    int frame_current() const;

    std::vector<std::shared_ptr<KS50::TTexture>> pictures;
    float alpha = 1;
};

/*
 * Loads numbered pictures into a list and draws the one that the animation's `position` selects,
 * moving that position on at each draw.
 */
#include "game/windows/frame_run.h"

#include "core/files/file_index.h"
#include "core/render/texture.h"
#include "core/text/format.h"
#include "game/model/texture_get.h"

namespace {
// A run longer than this is a naming mistake, not an animation: the search stops there.
constexpr int kMaxFrames = 10000;
}  // namespace

void frame_run::load_frames(const KS50::TString& base, const KS50::TString& extension) {
    pictures.clear();
    for (int n = 0; n < kMaxFrames; ++n) {
        const KS50::TString name = KS50::Format("%s%04i.%s", base.CStr(), n, extension.CStr());
        // The first missing number ends the run, so files after a gap are not loaded.
        if (!KS50::FileExists(name)) {
            break;
        }
        pictures.push_back(texture_get(name, 0));
    }
    frames = static_cast<int>(pictures.size());
    position = 0;
}

int frame_run::frame_current() const {
    if (pictures.empty()) {
        return -1;
    }
    const int frame = static_cast<int>(position);
    // Keeps the index inside the list: with 5 frames, position 4.7 gives frame 4, and so does 5.2.
    return frame < 0 ? 0 : (frame >= frames ? frames - 1 : frame);
}

void frame_run::draw_at(float px, float py) {
    advance();
    const int frame = frame_current();
    // An entry may be null; that frame draws nothing, though the animation has still advanced.
    if (frame < 0 || pictures[frame] == nullptr) {
        return;
    }
    pictures[frame]->Draw(KS50::TDrawParams(KS50::TVec2(px, py), alpha, 1.0f, 0));
}

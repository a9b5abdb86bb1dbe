// TSilhouette: the outline of a lit mesh for the inking effect, computed for one draw.
//
// Two buffers are shared by every silhouette of the process and kept from draw to draw (they
// only grow): the per-vertex scratch values and the outline vertices that the inking pass
// hands to the renderer. The outline computation itself comes with the inking effect; what is
// here is the buffers' life, which the application object ends at shutdown.
#pragma once

#include <cstdint>

#include "core/math/matrix.h"
#include "core/render/color.h"

namespace KS50 {

struct TVertex2d;

class TSilhouette {
public:
    TSilhouette(float width, const TColor& color);
    virtual ~TSilhouette() = default;

    // Makes the scratch array hold at least `count` values (its old values are not kept).
    static void GrowScratch(int count);
    // Frees both shared buffers and sets their capacities to 0 (at shutdown).
    static void FreeSharedBuffers();

    static float* Scratch() { return scratch_; }
    static int ScratchCapacity() { return scratchCapacity_; }
    static TVertex2d* Outline() { return outline_; }
    static int OutlineCapacity() { return outlineCapacity_; }

protected:
    float width_;
    TMat4 transform_;
    TColor32 color_;

private:
    static float* scratch_;
    static int scratchCapacity_;
    static TVertex2d* outline_;
    static int outlineCapacity_;
};

}  // namespace KS50

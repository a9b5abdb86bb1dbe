// Runs a drawing step inside a 2D section of the renderer, beginning (and ending) one only
// when none is open yet: effects and overlays are drawn both from a window's own draw and from
// inside an owner's section, and 2D sections do not nest.
#pragma once

#include "core/render/renderer.h"

template <class Body>
void in_2d_section(Body&& body) {
    KS50::TRenderer* renderer = KS50::TRenderer::Get();
    KS50::T2dScope section(renderer != nullptr && !renderer->IsIn2d() && renderer->Begin2d());
    body();
    section.End();
}

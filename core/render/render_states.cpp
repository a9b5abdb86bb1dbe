/*
 * Holds the default light range, the light comparison and the reset that makes a state block
 * differ from requests.
 */
#include "core/render/render_states.h"

#include <cmath>
#include <limits>

namespace KS50 {

TLight::TLight() : range(std::sqrt(std::numeric_limits<float>::max())) {}

// Floats are compared exactly, and a field added to TLight must be added here or its changes go
// unnoticed.
bool TLight::operator==(const TLight& o) const {
    return kind == o.kind && diffuse == o.diffuse && specular == o.specular &&
           ambient == o.ambient && position == o.position && direction == o.direction &&
           range == o.range && attenuation0 == o.attenuation0 && attenuation1 == o.attenuation1 &&
           attenuation2 == o.attenuation2 && theta == o.theta && phi == o.phi &&
           enabled == o.enabled;
}

void TRenderStateBlock::SetUnknown() {
    shadeMode = -1;
    blendMode = -1;
    textureFilter = -1;
    for (auto& stage : wrap) {
        stage[0] = stage[1] = -1;
    }
    cullMode = -1;
    // Also drops the references, so an unknown block keeps no texture alive.
    texture.reset();
    boundTexture.reset();
    // These flags are ints so that 2 can differ from both 0 and 1.
    depthWrite = depthTest = blendColorFlag = blendAlphaFlag = 2;
    alphaTestRef = -1;
    lights.clear();
    ambient = TColor();
    ambient.a = -1.0f;
    material = TMaterial();
    material.ambient.a = -100.0f;
}

}  // namespace KS50

// The render states that effects record and the renderer commits: one light, one material
// and the block of every state the renderer keeps (one requested, one applied).
#pragma once

#include <memory>
#include <vector>

#include "core/math/vector.h"
#include "core/render/color.h"

namespace KS50 {

class TTexture;

// Light kinds.
enum : int { kLightDirectional = 0, kLightPoint = 1, kLightSpot = 2 };

struct TLight {
    int kind = kLightDirectional;
    TColor diffuse{1.0f, 1.0f, 1.0f, 0.0f};
    TColor specular;
    TColor ambient;
    TVec3 position{0.0f, 0.0f, 0.0f};
    TVec3 direction{0.0f, 0.0f, 1.0f};
    float range;  // the square root of the largest float: reaches everything
    float attenuation0 = 0.0f, attenuation1 = 0.0f, attenuation2 = 0.0f;
    float theta = 0.0f, phi = 0.0f;
    bool enabled = true;

    TLight();
    bool operator==(const TLight& o) const;
    bool operator!=(const TLight& o) const { return !(*this == o); }
};

struct TMaterial {
    TColor diffuse, ambient, specular, emissive;
    float power = 0.0f;

    bool operator==(const TMaterial& o) const {
        return diffuse == o.diffuse && ambient == o.ambient && specular == o.specular &&
               emissive == o.emissive && power == o.power;
    }
    bool operator!=(const TMaterial& o) const { return !(*this == o); }
};

// Shade modes.
enum : int { kShadeFlat = 1, kShadeGouraud = 2, kShadeToon = 3, kShadeWireframeOnce = 4 };
// Cull modes.
enum : int { kCullNone = 1, kCullClockwise = 2, kCullCounterClockwise = 3 };
// Wrap modes.
enum : int { kWrapClamp = 0, kWrapRepeat = 1, kWrapMirror = 2 };

constexpr int kRenderStages = 8;

struct TRenderStateBlock {
    int shadeMode;
    int blendMode;
    int textureFilter;
    int wrap[kRenderStages][2];  // u, v per stage
    int cullMode;
    std::shared_ptr<TTexture> texture;
    // Applied block only: what stage 0 really samples (a proxy's underlying texture).
    std::shared_ptr<TTexture> boundTexture;
    int depthWrite;
    int depthTest;
    int blendColorFlag;
    int blendAlphaFlag;
    int alphaTestRef;  // 0 = no alpha test
    std::vector<TLight> lights;
    TColor ambient;
    TMaterial material;

    TRenderStateBlock() { SetUnknown(); }
    // Values no request can equal, so the next commit sends every state.
    void SetUnknown();
};

}  // namespace KS50

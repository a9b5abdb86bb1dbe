/*
 * Turns the ten renderer floats at the front of each live particle into a textured quad and sends
 * the quads out in batches. Draw sizes the vertex and index arrays, sets up the default 2D effect
 * and hands the particles one by one to the batch's Fill, which flushes when a call is full; the
 * last Flush sends the rest. An animated texture also forces a flush at each change of frame,
 * since the frame is set on the texture and not in the vertices. The arrays are shared by the
 * renderers of this class and emptied when the last of them is destroyed.
 */
#include "core/particles/particle_renderer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/assets/animated_texture.h"
#include "core/model3d/effect_2d.h"
#include "core/model3d/vertex_set.h"
#include "core/render/color.h"
#include "core/render/renderer.h"
#include "core/render/texture.h"
#include "core/settings/settings_flag.h"

namespace KS50 {

namespace {

// The order fixes the offsets Fill, PackColour and Draw read by number: 2 + 2 + 1 + 4 + 1 = 10
// floats, which has to stay equal to kDefaultCount and in step with defaults_.
constexpr const char* kInitScript =
    "pPosition = Allocate(2);\npUp = Allocate(2);\npScale = Allocate(1);\npColor = "
    "Allocate(4);\npFrame = Allocate(1);\n";
constexpr const char* kBlendModeOption = "blendmode";

// Corner k of a quad: offset factors along the quad's axes and texture coordinates.
struct TCorner {
    float a, b, u, v;
};
constexpr TCorner kCorners[4] = {
    {-0.5f, -0.5f, 0, 0}, {0.5f, -0.5f, 1, 0}, {-0.5f, 0.5f, 0, 1}, {0.5f, 0.5f, 1, 1}};
// The two triangles of a quad as corner numbers: the index pattern, and the six-vertex layout.
constexpr int kQuadCorners[6] = {0, 1, 2, 1, 3, 2};

// The arrays every 2D particle renderer fills, shared because only one draws at a time.
struct TSharedArrays {
    std::vector<TVertex2d> vertices;
    std::vector<uint16_t> indices;
    // Counted in vertices, not quads: four or six to a quad, depending on the layout.
    int vertexCapacity = 0;
    int liveRenderers = 0;
};

TSharedArrays& Shared() {
    static TSharedArrays arrays;
    return arrays;
}

float Clamp01(float x) {
    return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f;  // NaN goes to 0
}

}  // namespace

// The quads of one draw: filled into the shared vertex array, sent in indexed calls of at
// most kMaxQuadsPerCall quads (or as six plain vertices per quad in the six-vertex layout).
class T2dParticleRenderer::TBatch {
public:
    TBatch(TRenderer* renderer, bool sixVertices)
        : renderer_(renderer), perQuad_(sixVertices ? 6 : 4), sixVertices_(sixVertices) {}

    void Fill(const float* p, const TVec3& at, const TVec2& textureSize, TColor32 colour) {
        // EnsureArrays never makes room for more quads than this, so a full batch goes out before
        // the next quad is written. 20,000 particles of one frame leave as 16,384 and then 3,616.
        if (quads_ == kMaxQuadsPerCall) {
            Flush();
        }
        const float sizeX = textureSize.x * p[4];
        const float sizeY = textureSize.y * p[4];
        const float centreX = p[0] + at.x;
        const float centreY = p[1] + at.y;
        const float upX = p[2];
        const float upY = p[3];
        TVertex2d* out = Shared().vertices.data() + quads_ * perQuad_;
        for (int i = 0; i < perQuad_; ++i) {
            const TCorner& k = kCorners[sixVertices_ ? kQuadCorners[i] : i];
            TVertex2d& v = out[i];
            // With up (0, -1), scale 1, a 32 x 32 texture and centre (100, 50), corner 0 lands at
            // (84, 34), the end that has texture coordinates (0, 0). The up vector is not
            // normalised, so its length scales the quad too.
            v.x = centreX - k.a * sizeX * upY - k.b * sizeY * upX;
            v.y = centreY + k.a * sizeX * upX - k.b * sizeY * upY;
            v.z = at.z;
            v.color = colour;
        }
        ++quads_;
    }

    void Flush() {
        if (quads_ == 0) {
            return;
        }
        TVertexSet set(Shared().vertices.data(), quads_ * perQuad_);
        if (sixVertices_) {
            renderer_->DrawVertices(kPrimTriangleList, &set);
        } else {
            renderer_->DrawIndexedVertices(kPrimTriangleList, &set, Shared().indices.data(),
                                           quads_ * 6);
        }
        quads_ = 0;
    }

private:
    TRenderer* renderer_;
    int perQuad_;
    bool sixVertices_;
    int quads_ = 0;
};

namespace {

// Grows the shared arrays for `capacity` particles; texture coordinates are preset, since
// a draw writes only positions and colours.
void EnsureArrays(int capacity, bool sixVertices) {
    TSharedArrays& shared = Shared();
    const int perQuad = sixVertices ? 6 : 4;
    const int quads = std::min(capacity, T2dParticleRenderer::kMaxQuadsPerCall);
    if (shared.vertexCapacity >= perQuad * quads) {
        return;
    }
    // Twice the need, so that a slightly larger system does not rebuild the arrays: 100 quads make
    // room for 200, which is 800 vertices in the four-vertex layout.
    const int grown = std::min(2 * quads, T2dParticleRenderer::kMaxQuadsPerCall);
    shared.vertexCapacity = perQuad * grown;
    shared.vertices.assign(size_t(shared.vertexCapacity), TVertex2d{});
    for (int i = 0; i < shared.vertexCapacity; ++i) {
        const TCorner& k = kCorners[sixVertices ? kQuadCorners[i % 6] : i % 4];
        shared.vertices[size_t(i)].u = k.u;
        shared.vertices[size_t(i)].v = k.v;
    }
    shared.indices.clear();
    if (!sixVertices) {
        shared.indices.reserve(size_t(grown) * 6);
        for (int q = 0; q < grown; ++q) {
            for (int corner : kQuadCorners) {
                // Quad 1 gets 4, 5, 6, 5, 7, 6. The largest index is 4 * 16383 + 3 = 65535, the
                // last that fits 16 bits.
                shared.indices.push_back(static_cast<uint16_t>(4 * q + corner));
            }
        }
    }
}

TColor32 PackColour(const float* p, float alpha) {
    TColor32 colour(ColorChannelByteClamped(Clamp01(p[5])), ColorChannelByteClamped(Clamp01(p[6])),
                    ColorChannelByteClamped(Clamp01(p[7])), ColorChannelByteClamped(Clamp01(p[8])));
    // The particle's own alpha times the system's, truncated: 200 at 0.5 gives 100. The product
    // fits a byte only while `alpha` stays within 0 to 1.
    colour.SetAlpha(static_cast<uint8_t>(float(colour.GetAlpha()) * alpha));
    return colour;
}

// pFrame as a frame of the animation: truncated, clamped to the frames, NaN as frame 0.
int FrameOf(float value, int frameCount) {
    if (!(value >= 1.0f)) {
        return 0;
    }
    // The limit is applied before the cast, so a huge value cannot overflow the int. With 4
    // frames, 2.7 gives 2 and 9 gives 3; no frames at all give 0.
    const float last = float(std::max(frameCount - 1, 0));
    return static_cast<int>(std::min(value, last));
}

}  // namespace

T2dParticleRenderer::T2dParticleRenderer() : sixVertexLayout_(settings_flag("brokenindexedverts")) {
    ++Shared().liveRenderers;
}

T2dParticleRenderer::~T2dParticleRenderer() {
    TSharedArrays& shared = Shared();
    if (--shared.liveRenderers == 0) {
        shared.vertices = {};
        shared.indices = {};
        // Reset along with the arrays, so that EnsureArrays builds them again for the next
        // renderer.
        shared.vertexCapacity = 0;
    }
}

void T2dParticleRenderer::SetTexture(const std::shared_ptr<TTexture>& texture) {
    texture_ = texture;
    // Without a texture the last known size stays, so quads keep their dimensions.
    if (texture_) {
        textureSize_ = TVec2(float(texture_->GetWidth()), float(texture_->GetHeight()));
    }
}

void T2dParticleRenderer::SetOption(const TString& name, const float* values) {
    int mode = 0;
    // The range test also turns away NaN and infinity, whose cast to int would be undefined. Other
    // option names are ignored.
    if (name == kBlendModeOption && std::fabs(values[0]) < 2147483520.0f) {
        mode = static_cast<int>(values[0]);
        blendMode_ = mode;
    }
}

TString T2dParticleRenderer::GetInitScript() {
    return kInitScript;
}

void T2dParticleRenderer::Draw(const TVec3* position, float alpha, TLhLinkList<float*>* live,
                               int capacity) {
    TRenderer* renderer = TRenderer::Get();
    if (capacity <= 0 || renderer == nullptr || live->IsEmpty()) {
        return;
    }
    std::shared_ptr<T2dEffect> effect = renderer->GetDefault2dEffect();
    if (!effect) {
        return;
    }
    EnsureArrays(capacity, sixVertexLayout_);
    effect->SetTexture(texture_);
    effect->SetBlendMode(blendMode_);
    // Particle positions are relative to the system's: Fill adds p[0] and p[1] to this point.
    const TVec3 base(position->x - 0.5f, position->y - 0.5f, position->z);
    TBatch batch(renderer, sixVertexLayout_);
    std::shared_ptr<TAnimatedTexture> animated = AssetCastToAnimatedTexture(texture_);
    if (animated) {
        const int frames = animated->GetFrameCount();
        const TRect first = animated->GetFrameRect(0);
        const float w0 = float(first.right - first.left);
        const float h0 = float(first.bottom - first.top);
        const TVec2 spot0 = animated->GetFrameHotSpot(0);
        // No frame has this number, so the first particle always sets its frame and size.
        int current = -1;
        TVec2 size = textureSize_;
        TVec2 shift(0, 0);
        for (float* p : *live) {
            const int frame = FrameOf(p[9], frames);
            if (frame != current) {
                // The quads gathered so far belong to the old frame and must be drawn before
                // SetFrame changes the texture. Particles that alternate between two frames
                // therefore cost one call each.
                batch.Flush();
                current = frame;
                animated->SetFrame(frame);
                size = TVec2(float(animated->GetWidth()), float(animated->GetHeight()));
                const TVec2 spot = animated->GetFrameHotSpot(frame);
                shift = TVec2(spot0.x - spot.x, spot0.y - spot.y);
            }
            // Every frame's registration point lands where frame 0's would: frames of
            // different sizes and cuts stay on the particle instead of jumping.
            const float s = p[4];
            // If frame 0 is 20 wide and this one 30, both with hot spot x = 10, the shift is 0 and
            // the centre moves by 5. At scale 1 and the default up vector the left edge is then
            // -15 + 5 = -10, as for frame 0.
            const TVec3 at(base.x + shift.x * s + (size.x - w0) / 2 * s,
                           base.y + shift.y * s + (size.y - h0) / 2 * s, 1.0f);
            batch.Fill(p, at, size, PackColour(p, alpha));
        }
        textureSize_ = size;
    } else {
        for (float* p : *live) {
            batch.Fill(p, base, textureSize_, PackColour(p, alpha));
        }
    }
    batch.Flush();
    // The effect is the renderer's default one, so the blend mode must not leak into what is drawn
    // with it next.
    effect->SetBlendMode(0);
}

}  // namespace KS50

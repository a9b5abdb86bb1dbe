// Drawing from client memory on the OpenGL device.
#include "port/gfx/gl/gl_device.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "port/gfx/gl/gl_objects.h"
#include "port/gfx/gl/toon_shaders.h"

namespace port::gfx::gl {

namespace {

// One mask, clientArrays_, holds the fixed-function arrays and the generic attributes together, so
// SetVertexArrays finds what to switch on or off for either kind of draw with a single XOR.
constexpr uint32_t kArrayVertex = 1, kArrayColor = 2, kArrayNormal = 4, kArrayTexCoord = 8,
                   kAttribPosition = 16, kAttribNormal = 32, kAttribTexCoord = 64;

GLenum PrimitiveMode(PrimitiveType type) {
    switch (type) {
        case PrimitiveType::PointList:
            return GL_POINTS;
        case PrimitiveType::LineList:
            return GL_LINES;
        case PrimitiveType::LineStrip:
            return GL_LINE_STRIP;
        case PrimitiveType::TriangleList:
            return GL_TRIANGLES;
        case PrimitiveType::TriangleStrip:
            return GL_TRIANGLE_STRIP;
        case PrimitiveType::TriangleFan:
            return GL_TRIANGLE_FAN;
    }
    // Draw checks IsPrimitiveType first, so it does not reach this fallback; it is here for values
    // that match no case.
    return GL_POINTS;
}

// An enum can carry any number a caller casts to it. Draw refuses what lies outside 1 to 6, zero
// included, before it touches OpenGL state.
bool IsPrimitiveType(PrimitiveType type) {
    return uint32_t(type) >= 1 && uint32_t(type) <= 6;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Drawing

Result GlDevice::SetFVF(uint32_t fvf) {
    ++stats_.calls;
    if (!LayoutOf(fvf).valid)
        return Result::InvalidCall;
    // Only the format bits are kept; Draw decodes them again with LayoutOf. A refused format
    // returns before this line, so the previous one stays in force.
    fvf_ = fvf;
    return Result::Ok;
}

// Works out byte offsets by walking the fields in their fixed order: position, normal, diffuse,
// texture coordinates. For XyzRhw, Diffuse and Tex1 the position takes 16 bytes, the colour sits
// at 16, the coordinates at 20 and the size is 28. For Xyz, Normal and Tex1 the normal sits at 12,
// the coordinates at 24 and the size is 32. The early returns leave the layout not valid, and
// callers must check that before using any offset.
GlDevice::VertexLayout GlDevice::LayoutOf(uint32_t fvf) {
    VertexLayout l;
    const uint32_t known = fvf::Xyz | fvf::XyzRhw | fvf::Normal | fvf::Diffuse | fvf::Tex1;
    const bool xyz = (fvf & fvf::Xyz) != 0;
    l.rhw = (fvf & fvf::XyzRhw) != 0;
    // An unknown bit refuses the whole format, since a field not accounted for would shift the
    // offsets after it. The comparison is true when both position kinds are given and also when
    // neither is.
    if ((fvf & ~known) != 0 || xyz == l.rhw)
        return l;  // one position kind exactly
    l.normal = (fvf & fvf::Normal) != 0;
    if (l.rhw && l.normal)
        return l;
    l.diffuse = (fvf & fvf::Diffuse) != 0;
    l.tex = (fvf & fvf::Tex1) != 0;
    uint32_t offset = l.rhw ? 16 : 12;
    if (l.normal) {
        l.normalOffset = offset;
        offset += 12;
    }
    if (l.diffuse) {
        l.diffuseOffset = offset;
        offset += 4;
    }
    if (l.tex) {
        l.texOffset = offset;
        offset += 8;
    }
    l.size = offset;
    l.valid = true;
    return l;
}

Result GlDevice::DrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, const void* vertices,
                                 uint32_t stride) {
    ++stats_.calls;
    // Without indices, the vertices read are exactly those the primitives need, so that count also
    // bounds the alpha scan and the conversion in Draw.
    return Draw(type, primitiveCount, nullptr, VerticesForPrimitives(type, primitiveCount),
                vertices, stride);
}

Result GlDevice::DrawIndexedPrimitiveUP(PrimitiveType type, uint32_t minIndex, uint32_t vertexCount,
                                        uint32_t primitiveCount, const uint16_t* indices,
                                        const void* vertices, uint32_t stride) {
    ++stats_.calls;
    // Missing indices matter only when something would be drawn; a count of zero, or one that is
    // negative as a signed number, goes on to Draw, which answers Ok.
    if (int32_t(primitiveCount) > 0 && !indices)
        return Result::InvalidCall;
    // Indices count from the start of the vertex memory, not from minIndex. With minIndex 10 and
    // vertexCount 4 the indices may reach 13, so 14 vertices have to be covered.
    return Draw(type, primitiveCount, indices, minIndex + vertexCount, vertices, stride);
}

// Both entry points end here. The order is: check the arguments, choose between the toon program
// and the fixed pipeline, bring matrices and constants up to date, bind textures, decide on
// blending and alpha test, point the arrays at the vertices, and issue the draw. Much OpenGL state
// is shadowed in members so that a call is made only on a change; code that changes such state
// elsewhere must keep the shadow in step.
Result GlDevice::Draw(PrimitiveType type, uint32_t primitiveCount, const uint16_t* indices,
                      uint32_t vertexCount, const void* vertices, uint32_t stride) {
    // Read as signed, counts from 0x80000000 up are negative and draw nothing, just like zero.
    // This comes before the argument checks, so such a call succeeds even with null vertices.
    if (int32_t(primitiveCount) <= 0)
        return Result::Ok;
    const VertexLayout layout = LayoutOf(fvf_);
    if (!IsPrimitiveType(type) || !vertices || !layout.valid || stride < layout.size) {
        return Result::InvalidCall;
    }
    // A lost device accepts a well-formed draw and drops it. The argument checks above still fail
    // on a lost device, while the scene check below is not reached.
    if (lost_)
        return Result::Ok;
    if (!inScene_)
        return Result::InvalidCall;
    // Only draws to the device's own back buffer with depth enabled count here. The move has to
    // come before the blending and piece decisions further down, because those read
    // targetIsWindow_.
    if (!renderTarget_ && renderStates_[uint32_t(RenderState::ZEnable)] != value::ZFalse &&
        params_.autoDepthStencil) {
        frameDrewWithDepth_ = true;
        if (depthOnDemand_ && targetIsWindow_)
            MoveFrameToBackBuffer();
    }
    const GlApi& gl = Gl();
    // The toon program needs both shaders selected, a linked program and vertices with an
    // untransformed position, a normal and texture coordinates. If one of these is missing, the
    // draw goes through the fixed pipeline.
    const bool toon = vertexShader_ == VertexShader::Toon && pixelShader_ == PixelShader::Toon &&
                      toonProgram_ && !layout.rhw && layout.normal && layout.tex;

    if (toon != programActive_) {
        gl.UseProgram(toon ? toonProgram_ : 0);
        programActive_ = toon;
        if (!toon)
            stagesDirty_ = true;
    }
    // Pre-transformed vertices skip lighting whatever the render state says, and the toon program
    // does its own shading.
    const bool lit = !toon && !layout.rhw && renderStates_[uint32_t(RenderState::Lighting)] != 0;
    if (lit != glLighting_) {
        lit ? gl.Enable(GL_LIGHTING) : gl.Disable(GL_LIGHTING);
        glLighting_ = lit;
    }
    if (toon) {
        const Matrix fix = ClipFix();
        gl.UniformMatrix4fv(toonClipFix_, 1, GL_FALSE, &fix.m[0][0]);
        // Constants are sent only after a change, and the flags stay set through fixed-pipeline
        // draws until the next toon draw. The clip matrix above has no such flag and goes out with
        // each toon draw.
        if (vertexConstantsDirty_) {
            gl.Uniform4fv(toonVertexConstants_, kToonVertexConstants, vertexConstants_[0]);
            vertexConstantsDirty_ = false;
        }
        if (pixelConstantsDirty_) {
            gl.Uniform4fv(toonPixelConstants_, kToonPixelConstants, pixelConstants_[0]);
            pixelConstantsDirty_ = false;
        }
    } else if (layout.rhw) {
        // Two things make the loaded matrices stale: the last draw used the other kind, or the
        // transform serial has moved on. SetRenderTarget raises the serial too, so a pixel-space
        // projection made for one target size is not used with another.
        if (loadedMatrices_ != LoadedMatrices::PreTransformed ||
            loadedSerial_ != transformSerial_) {
            const Matrix p = PixelSpaceProjection();
            gl.MatrixMode(GL_PROJECTION);
            gl.LoadMatrixf(&p.m[0][0]);
            gl.MatrixMode(GL_MODELVIEW);
            gl.LoadIdentity();
            loadedMatrices_ = LoadedMatrices::PreTransformed;
            loadedSerial_ = transformSerial_;
        }
    } else {
        // Changed lights and materials wait through unlit draws and reach OpenGL with the next lit
        // one. OpenGL places a light using the modelview matrix current at the time of the call,
        // so the order of this step and the matrix loads below matters.
        if (lit && lightsDirty_)
            ApplyLights();
        if (lit && materialDirty_)
            ApplyMaterial();
        if (loadedMatrices_ != LoadedMatrices::Transformed || loadedSerial_ != transformSerial_) {
            // Products apply from left to right: the clip fix comes after the projection, and the
            // view after the world. OpenGL takes each stored row as a column, which suits matrices
            // written for row vectors, so nothing is transposed.
            const Matrix p = Multiply(projection_, ClipFix());
            const Matrix wv = Multiply(world_, view_);
            gl.MatrixMode(GL_PROJECTION);
            gl.LoadMatrixf(&p.m[0][0]);
            gl.MatrixMode(GL_MODELVIEW);
            gl.LoadMatrixf(&wv.m[0][0]);
            loadedMatrices_ = LoadedMatrices::Transformed;
            loadedSerial_ = transformSerial_;
        }
    }
    // This must come before SourceAlphaIsOne, which depends on the stage count set up here and on
    // the textures having been uploaded for this draw.
    BindTextures(toon);
    // A draw whose every fragment is opaque goes without the blending and alpha test that
    // would leave it as it is.
    const bool blend = renderStates_[uint32_t(RenderState::AlphaBlendEnable)] != 0;
    const bool alphaTest = renderStates_[uint32_t(RenderState::AlphaTestEnable)] != 0;
    // Factors one and zero write the source whatever its alpha, so blending can go without looking
    // at a single vertex.
    const bool copies = blend && BlendCopiesSource();
    const bool blendKeeps = blend && !copies && BlendKeepsOpaqueSource();
    const bool testPasses = alphaTest && AlphaTestPassesOpaqueSource();
    // The scan stands last in the condition because it walks every vertex and perhaps texels too.
    // Toon and lit draws are left out: their alpha comes from the program or from lighting, not
    // straight from the vertices.
    const bool opaque = !toon && !lit && (blendKeeps || testPasses) &&
                        SourceAlphaIsOne(layout, vertices, vertexCount, stride);
    // Each of the two is dropped on its own. An opaque draw with source-alpha blending and a
    // "greater" test against 255 loses the blending but keeps the test, because alpha 255 fails
    // that test.
    const bool blended = blend && !copies && !(opaque && blendKeeps);
    const bool tested = alphaTest && !(opaque && testPasses);
    if (blended != glBlend_)
        SetGlBlend(blended);
    if (tested != glAlphaTest_)
        SetGlAlphaTest(tested);

    const uint8_t* data = static_cast<const uint8_t*>(vertices);
    // The toon program reads neither vertex colours nor pre-transformed positions, so it can use
    // the caller's memory as it is. Converted vertices live in scratch_ and must stay untouched
    // until the draw calls below have read them.
    if (!toon && (layout.rhw || (layout.diffuse && !bgraColors_))) {
        data = ConvertVertices(layout, vertices, vertexCount, stride);
    }
    SetVertexArrays(layout, data, stride, toon);
    const GLsizei count = GLsizei(VerticesForPrimitives(type, primitiveCount));
    // Into a framebuffer without depth, Mesa's llvmpipe draws two triangles that make a
    // screen-aligned rectangle as one rectangle, much faster, but only within a piece of a draw
    // whose length is a multiple of six; it cuts longer draws itself after 1023 indices or 4095
    // vertices. (Elsewhere pieces would only cost: each piece of an indexed draw from client
    // arrays has its vertex range copied again.)
    const bool pieces = pieceTriangleLists_ && type == PrimitiveType::TriangleList &&
                        targetIsWindow_ && depthOnDemand_;
    // 1020 is 170 times six and 4092 is 682 times six, the largest multiples of six within the two
    // limits. A list of 2100 indices goes out as 1020, 1020 and 60. Without pieces the loop runs
    // once over the whole count.
    const GLsizei piece = !pieces ? count : indices ? 1020 : 4092;
    for (GLsizei first = 0; first < count; first += piece) {
        const GLsizei n = std::min(piece, count - first);
        if (indices) {
            gl.DrawElements(PrimitiveMode(type), n, GL_UNSIGNED_SHORT, indices + first);
        } else {
            gl.DrawArrays(PrimitiveMode(type), first, n);
        }
    }
    // A draw cut into pieces still counts once here.
    ++stats_.drawCalls;
    stats_.primitives += primitiveCount;
    // Counts the draws that asked for blending and went without it.
    stats_.unblendedDraws += blend && !blended ? 1 : 0;
    return Result::Ok;
}

// The blend states' colour and alpha parts each meet `keeps` (source factor, destination
// factor, operation); the alpha part counts only where the target keeps alpha (the window's is
// never written).
template <typename Keeps>
bool GlDevice::BlendMeets(Keeps keeps) const {
    auto rs = [this](RenderState s) { return renderStates_[uint32_t(s)]; };
    // Bit 8 of the write mask is alpha. When separate alpha blending is off, alpha uses the colour
    // factors, so the first test already covers it.
    const bool alphaKept = !targetIsWindow_ && (rs(RenderState::ColorWriteEnable) & 8) != 0;
    return keeps(rs(RenderState::SrcBlend), rs(RenderState::DestBlend), rs(RenderState::BlendOp)) &&
           (!alphaKept || !rs(RenderState::SeparateAlphaBlendEnable) ||
            keeps(rs(RenderState::SrcBlendAlpha), rs(RenderState::DestBlendAlpha),
                  rs(RenderState::BlendOpAlpha)));
}

bool GlDevice::BlendCopiesSource() const {
    using namespace value;
    return BlendMeets([](uint32_t src, uint32_t dest, uint32_t op) {
        return src == BlendOne && dest == BlendZero && op == BlendOpAdd;
    });
}

bool GlDevice::BlendKeepsOpaqueSource() const {
    using namespace value;
    // With a source alpha of 1, the source's alpha is one and its inverse zero.
    return BlendMeets([](uint32_t src, uint32_t dest, uint32_t op) {
        // For example, source alpha with inverse source alpha gives s * 1 + d * 0 = s. The
        // both-source-alpha factor implies that same pair and overrides the destination factor, so
        // dest is not looked at.
        if (op != BlendOpAdd)
            return false;
        if (src == BlendBothSrcAlpha)
            return true;
        return (src == BlendOne || src == BlendSrcAlpha) &&
               (dest == BlendZero || dest == BlendInvSrcAlpha);
    });
}

// Compares an alpha of 255 with the reference. 255 is at least any reference, exceeds or differs
// from each one except 255 itself, and equals or is no greater than only 255. The remaining
// functions end in false.
bool GlDevice::AlphaTestPassesOpaqueSource() const {
    using namespace value;
    const uint32_t ref = renderStates_[uint32_t(RenderState::AlphaRef)] & 0xFF;
    switch (renderStates_[uint32_t(RenderState::AlphaFunc)]) {
        case CmpAlways:
        case CmpGreaterEqual:
            return true;
        case CmpGreater:
        case CmpNotEqual:
            return ref < 0xFF;
        case CmpEqual:
        case CmpLessEqual:
            return ref == 0xFF;
    }
    return false;
}

// Reduces the vertices to two facts, whether all their alphas are 255 and which range their
// texture coordinates span, then follows the alpha through the texture stages. False also stands
// for "not known", which only costs speed. Vertices that no index uses may be scanned as well;
// they can clear the first fact or widen the span, and so only push the answer towards false.
bool GlDevice::SourceAlphaIsOne(const VertexLayout& layout, const void* vertices,
                                uint32_t vertexCount, uint32_t stride) {
    using namespace value;
    // Vertices without colour are white.
    bool diffuseOne = true;
    // The span of the texture coordinates {lowest, highest}; unknown without them.
    bool spanKnown = layout.tex;
    // The span starts inside out, so the first vertex sets both ends.
    float u[2] = {INFINITY, -INFINITY}, v[2] = {INFINITY, -INFINITY};
    const uint8_t* data = static_cast<const uint8_t*>(vertices);
    for (uint32_t i = 0; i < vertexCount; ++i) {
        const uint8_t* vertex = data + size_t(i) * stride;
        // Packed colours are B, G, R, A in memory.
        if (layout.diffuse && vertex[layout.diffuseOffset + 3] != 0xFF)
            diffuseOne = false;
        if (layout.tex) {
            float t[2];
            std::memcpy(t, vertex + layout.texOffset, sizeof t);
            // One infinite or NaN coordinate makes the span unknown for the whole draw; TexelSpan
            // could not turn it into texel numbers.
            spanKnown = spanKnown && std::isfinite(t[0]) && std::isfinite(t[1]);
            u[0] = std::min(u[0], t[0]);
            u[1] = std::max(u[1], t[0]);
            v[0] = std::min(v[0], t[1]);
            v[1] = std::max(v[1], t[1]);
        }
    }
    // The stages' alpha, stage by stage as OpenGL's combiners work it out (SetUpTextureStages).
    // Only the first unit reads the vertices' texture coordinates.
    bool current = diffuseOne;
    for (uint32_t unit = 0; unit < activeStages_; ++unit) {
        const uint32_t* t = stageStates_[unit];
        auto one = [&](uint32_t arg) {
            // The complement of one is zero, and the complement of an unknown alpha is unknown, so
            // both answer false.
            if (arg & TaComplement)
                return false;
            switch (arg & 0xF) {
                case TaDiffuse:
                    return diffuseOne;
                case TaCurrent:
                    return current;
                case TaTFactor:
                    return renderStates_[uint32_t(RenderState::TextureFactor)] >> 24 == 0xFF;
                case TaTexture: {
                    // Without a known span the null pointers make SampledAlphaIsOne ask for the
                    // whole texture to be opaque.
                    const bool span = spanKnown && unit == 0;
                    return SampledAlphaIsOne(unit, span ? u : nullptr, span ? v : nullptr);
                }
            }
            return false;
        };
        const uint32_t first = t[uint32_t(TextureStageState::AlphaArg1)];
        const uint32_t second = t[uint32_t(TextureStageState::AlphaArg2)];
        switch (t[uint32_t(TextureStageState::AlphaOp)]) {
            case TopDisable:
                break;  // the stage passes the current alpha on
            case TopSelectArg1:
                current = one(first);
                break;
            case TopSelectArg2:
                current = one(second);
                break;
            case TopModulate:
            case TopModulate2x:
            case TopModulate4x:
                // One times one stays one, and the factors of two and four are clamped back to it.
                current = one(first) && one(second);
                break;
            case TopAdd:
                // Clamped to 1.
                current = one(first) || one(second);
                break;
            default:
                // Operations that are not worked out here count as not opaque.
                current = false;
                break;
        }
    }
    return current;
}

// Pre-transformed positions become homogeneous (x, y, z, 1) / rhw so that texturing stays
// perspective-correct; without packed-BGRA colour arrays the colours are swizzled to RGBA.
const uint8_t* GlDevice::ConvertVertices(const VertexLayout& layout, const void* vertices,
                                         uint32_t vertexCount, uint32_t stride) {
    const size_t bytes = size_t(vertexCount) * stride;
    // The buffer grows to the largest draw so far and is reused; the next conversion overwrites
    // it. The caller's vertices are left unchanged.
    if (scratch_.size() < bytes)
        scratch_.resize(bytes);
    std::memcpy(scratch_.data(), vertices, bytes);
    for (uint32_t i = 0; i < vertexCount; ++i) {
        uint8_t* v = scratch_.data() + size_t(i) * stride;
        if (layout.rhw) {
            float p[4];
            std::memcpy(p, v, sizeof p);
            // For (100, 50, 0.5) with rhw 0.25, w is 4 and the result is (400, 200, 2, 4), which
            // OpenGL's division by w turns back into the given position. An rhw of zero is taken
            // as w = 1 to avoid dividing by zero.
            const float w = p[3] != 0.0f ? 1.0f / p[3] : 1.0f;
            const float h[4] = {p[0] * w, p[1] * w, p[2] * w, w};
            std::memcpy(v, h, sizeof h);
        }
        if (layout.diffuse && !bgraColors_)
            std::swap(v[layout.diffuseOffset], v[layout.diffuseOffset + 2]);
    }
    return scratch_.data();
}

void GlDevice::SetVertexArrays(const VertexLayout& layout, const uint8_t* data, uint32_t stride,
                               bool toon) {
    const GlApi& gl = Gl();
    uint32_t wanted = 0;
    if (toon) {
        wanted = kAttribPosition | kAttribNormal | kAttribTexCoord;
    } else {
        wanted = kArrayVertex | (layout.diffuse ? kArrayColor : 0) |
                 (layout.normal ? kArrayNormal : 0) | (layout.tex ? kArrayTexCoord : 0);
    }
    // A set bit marks an array whose state must flip; the lambdas below skip the rest and read the
    // new state from the wanted mask.
    const uint32_t change = wanted ^ clientArrays_;
    auto client = [&](uint32_t bit, GLenum array) {
        if (!(change & bit))
            return;
        (wanted & bit) ? gl.EnableClientState(array) : gl.DisableClientState(array);
    };
    auto attrib = [&](uint32_t bit, GLuint index) {
        if (!(change & bit))
            return;
        (wanted & bit) ? gl.EnableVertexAttribArray(index) : gl.DisableVertexAttribArray(index);
    };
    // Generic attribute 0 may alias the vertex array on some drivers: attributes change
    // first so that the vertex array's own state has the last word.
    attrib(kAttribPosition, kToonPositionAttribute);
    attrib(kAttribNormal, kToonNormalAttribute);
    attrib(kAttribTexCoord, kToonTexCoordAttribute);
    client(kArrayVertex, GL_VERTEX_ARRAY);
    client(kArrayColor, GL_COLOR_ARRAY);
    client(kArrayNormal, GL_NORMAL_ARRAY);
    client(kArrayTexCoord, GL_TEXTURE_COORD_ARRAY);  // the client unit is always 0
    clientArrays_ = wanted;

    const GLsizei s = GLsizei(stride);
    if (toon) {
        // The arrays are only pointed at, not copied, so the memory must stay in place until the
        // draw. The pointers are set on each draw because the address, stride and layout may all
        // differ.
        gl.VertexAttribPointer(kToonPositionAttribute, 3, GL_FLOAT, GL_FALSE, s, data);
        gl.VertexAttribPointer(kToonNormalAttribute, 3, GL_FLOAT, GL_FALSE, s,
                               data + layout.normalOffset);
        gl.VertexAttribPointer(kToonTexCoordAttribute, 2, GL_FLOAT, GL_FALSE, s,
                               data + layout.texOffset);
        return;
    }
    gl.VertexPointer(layout.rhw ? 4 : 3, GL_FLOAT, s, data);
    if (layout.diffuse) {
        gl.ColorPointer(bgraColors_ ? GL_BGRA : 4, GL_UNSIGNED_BYTE, s,
                        data + layout.diffuseOffset);
    } else {
        // Unlit vertices without colour are white, like a stage without a texture.
        gl.Color4f(1, 1, 1, 1);
    }
    if (layout.normal) {
        gl.NormalPointer(GL_FLOAT, s, data + layout.normalOffset);
    } else {
        // After a draw that took normals from an array, OpenGL's current normal is undefined, so
        // it is set again. A zero normal gives no diffuse light, as its product with the light
        // direction is zero.
        gl.Normal3f(0, 0, 0);
    }
    if (layout.tex)
        gl.TexCoordPointer(2, GL_FLOAT, s, data + layout.texOffset);
}

}  // namespace port::gfx::gl

// Pixels the OpenGL device draws, read back from its targets.
#include <cmath>

#include "tests/port/gfx/gl_fixture.h"

namespace port::gfx::test {
namespace {

using namespace value;

TEST_F(GlDeviceTest, TexturedQuadAtIntegerCoordinatesReproducesTexelsExactly) {
    constexpr uint32_t kSize = 8;
    std::vector<uint32_t> texels(kSize * kSize);
    for (uint32_t i = 0; i < texels.size(); ++i) {
        // The multipliers are odd, so across these 64 texels no value repeats within a channel,
        // and a shifted or mirrored texel shows up. Texel 1, for example, is (37, 104, 60).
        texels[i] = Argb(255, (i * 37) & 0xFF, (i * 91 + 13) & 0xFF, (i * 53 + 7) & 0xFF);
    }
    auto texture = MakeTexture(kSize, kSize, texels);
    // Linear filtering too: sampling lands exactly on texel centres, so it blends nothing.
    for (uint32_t filter : {FilterPoint, FilterLinear}) {
        SCOPED_TRACE(filter);
        // Otherwise the linear pass could match pixels left by the point pass.
        device_->Clear(0, nullptr, clear::Target, 0, 1.0f, 0);
        Begin2d();
        device_->SetSamplerState(0, SamplerState::MinFilter, filter);
        device_->SetSamplerState(0, SamplerState::MagFilter, filter);
        device_->SetSamplerState(0, SamplerState::AddressU, AddressClamp);
        device_->SetSamplerState(0, SamplerState::AddressV, AddressClamp);
        device_->SetTexture(0, texture);
        // 8 by 8 pixels for 8 by 8 texels, so each pixel takes one texel; the white vertex colour
        // leaves it unchanged.
        ASSERT_EQ(DrawQuad(10, 12, 10 + kSize, 12 + kSize, 0xFFFFFFFF), Result::Ok);
        device_->EndScene();
        const auto pixels = ReadBack();
        for (uint32_t y = 0; y < kSize; ++y) {
            for (uint32_t x = 0; x < kSize; ++x) {
                ASSERT_EQ(pixels[(12 + y) * kWidth + 10 + x], texels[y * kSize + x])
                    << "texel " << x << "," << y;
            }
        }
        // Nothing leaks into the neighbouring pixels.
        EXPECT_EQ(pixels[12 * kWidth + 9] & 0xFFFFFF, 0u);
        EXPECT_EQ(pixels[11 * kWidth + 10] & 0xFFFFFF, 0u);
        // Column 18 is 10 + 8 and row 20 is 12 + 8, the first ones past the quad's exclusive right
        // and bottom edges.
        EXPECT_EQ(pixels[12 * kWidth + 18] & 0xFFFFFF, 0u);
        EXPECT_EQ(pixels[20 * kWidth + 10] & 0xFFFFFF, 0u);
    }
}

TEST_F(GlDeviceTest, VertexColourIsPackedArgbAndAStageWithoutTextureReadsWhite) {
    for (bool reorder : {false, true}) {
        SCOPED_TRACE(reorder);
        device_->ForceColourReordering(reorder);
        Begin2d();
        // Three different channel values expose a swap of red and blue. No texture is set here, so
        // anything but white from the stage would change them.
        ASSERT_EQ(DrawQuad(0, 0, 8, 8, Argb(255, 0xFF, 0x40, 0x20)), Result::Ok);
        device_->EndScene();
        const uint32_t p = ReadBack()[4 * kWidth + 4];
        EXPECT_EQ(ChannelR(p), 0xFFu);
        EXPECT_EQ(ChannelG(p), 0x40u);
        EXPECT_EQ(ChannelB(p), 0x20u);
    }
}

TEST_F(GlDeviceTest, PreTransformedVerticesCoverThePixelCentresTheyEnclose) {
    // Opened without Begin2d, since pre-transformed vertices need no projection. Depth testing and
    // culling are off so that coverage alone decides which pixels are written.
    ASSERT_EQ(device_->BeginScene(), Result::Ok);
    device_->SetRenderState(RenderState::ZEnable, ZFalse);
    device_->SetRenderState(RenderState::CullMode, CullNone);
    device_->SetFVF(kFvf3);
    const uint32_t color = Argb(255, 0x10, 0x80, 0xF0);
    // Pixel centres lie at integer coordinates: [4, 8) covers pixels 4 to 7.
    const Vertex3 quad[4] = {{4, 4, 0.5f, 1, color, 0, 0},
                             {8, 4, 0.5f, 1, color, 1, 0},
                             {8, 8, 0.5f, 1, color, 1, 1},
                             {4, 8, 0.5f, 1, color, 0, 1}};
    ASSERT_EQ(device_->DrawPrimitiveUP(PrimitiveType::TriangleFan, 2, quad, sizeof(Vertex3)),
              Result::Ok);
    device_->EndScene();
    const auto pixels = ReadBack();
    // Covers the 4 by 4 block and a one-pixel ring round it. Centres on the left and top edges, at
    // 4, are drawn; those on the right and bottom edges, at 8, are not.
    for (uint32_t y = 3; y <= 8; ++y) {
        for (uint32_t x = 3; x <= 8; ++x) {
            const bool inside = x >= 4 && x < 8 && y >= 4 && y < 8;
            EXPECT_EQ(pixels[y * kWidth + x] & 0xFFFFFF, inside ? color & 0xFFFFFF : 0u)
                << x << "," << y;
        }
    }
}

TEST_F(GlDeviceTest, ViewportPlacesTransformedVerticesAndClipsPreTransformedOnes) {
    Begin2d(16, 16);
    // Spans columns 8 to 23 and rows 4 to 19. The red quad's corner (0, 0) therefore lands on
    // pixel (8, 4), and its last pixel is (11, 7).
    ASSERT_EQ(device_->SetViewport(Viewport{8, 4, 16, 16, 0, 1}), Result::Ok);
    const uint32_t red = Argb(255, 255, 0, 0), green = Argb(255, 0, 255, 0);
    DrawQuad(0, 0, 4, 4, red);  // viewport-relative
    // Pre-transformed positions are in target pixels; the viewport only clips them.
    device_->SetFVF(kFvf3);
    // Columns 20 to 39 and rows 16 to 29, of which the viewport keeps 20 to 23 and 16 to 19.
    // Adding the viewport offset would move the corner to (28, 20) and leave (20, 16) empty.
    const Vertex3 quad[4] = {{20, 16, 0.5f, 1, green, 0, 0},
                             {40, 16, 0.5f, 1, green, 1, 0},
                             {40, 30, 0.5f, 1, green, 1, 1},
                             {20, 30, 0.5f, 1, green, 0, 1}};
    device_->DrawPrimitiveUP(PrimitiveType::TriangleFan, 2, quad, sizeof(Vertex3));
    device_->EndScene();
    const auto pixels = ReadBack();
    auto at = [&](uint32_t x, uint32_t y) { return pixels[y * kWidth + x] & 0xFFFFFF; };
    EXPECT_EQ(at(8, 4), 0xFF0000u);
    EXPECT_EQ(at(11, 7), 0xFF0000u);
    EXPECT_EQ(at(12, 8), 0u);
    EXPECT_EQ(at(7, 4), 0u);
    EXPECT_EQ(at(20, 16), 0x00FF00u);
    EXPECT_EQ(at(23, 19), 0x00FF00u);
    EXPECT_EQ(at(24, 16), 0u);  // right of the viewport
    EXPECT_EQ(at(20, 20), 0u);  // below it
}

TEST_F(GlDeviceTest, CullModesJudgeWindingOnTheScreen) {
    struct Case {
        uint32_t cull;
        bool drawn;
    };
    // The triangle runs clockwise as seen on the screen (y down).
    for (const Case& c : {Case{CullNone, true}, Case{CullCcw, true}, Case{CullCw, false}}) {
        SCOPED_TRACE(c.cull);
        // Removes the last round's triangle, which would otherwise make the culled case read
        // white.
        device_->Clear(0, nullptr, clear::Target, 0, 1.0f, 0);
        Begin2d();
        // The mode names the winding that is discarded, so only CullCw removes this triangle.
        // OpenGL counts window rows upwards; a flip left out of account would reverse the apparent
        // winding and swap the results of CullCcw and CullCw.
        device_->SetRenderState(RenderState::CullMode, c.cull);
        const uint32_t white = 0xFFFFFFFF;
        const Vertex2 triangle[3] = {
            {0, 0, 0.1f, white, 0, 0}, {20, 0, 0.1f, white, 0, 0}, {0, 20, 0.1f, white, 0, 0}};
        device_->DrawPrimitiveUP(PrimitiveType::TriangleList, 1, triangle, sizeof(Vertex2));
        device_->EndScene();
        EXPECT_EQ(ReadBack()[3 * kWidth + 3] & 0xFFFFFF, c.drawn ? 0xFFFFFFu : 0u);
    }
}

TEST_F(GlDeviceTest, DepthTestKeepsTheNearerSurface) {
    struct Case {
        const char* name;
        uint32_t zEnable, zWrite;
        float clearZ, firstZ, secondZ;
        uint32_t expected;  // red first, then green
    };
    // Smaller z is nearer. With writes off, red at 0.3 leaves the stored depth at 1.0, so green at
    // 0.6 still passes. With depth cleared to 0.2, neither 0.3 nor 0.6 passes and the blue
    // background remains.
    const Case cases[] = {
        {"far then near", ZTrue, 1, 1.0f, 0.6f, 0.3f, 0x00FF00},
        {"near then far", ZTrue, 1, 1.0f, 0.3f, 0.6f, 0xFF0000},
        {"no depth test: last wins", ZFalse, 1, 1.0f, 0.3f, 0.6f, 0x00FF00},
        {"no depth writes", ZTrue, 0, 1.0f, 0.3f, 0.6f, 0x00FF00},
        {"cleared depth hides both", ZTrue, 1, 0.2f, 0.3f, 0.6f, 0x0000FF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device_->Clear(0, nullptr, clear::Target | clear::ZBuffer, Argb(255, 0, 0, 255), c.clearZ,
                       0);
        Begin2d();
        device_->SetRenderState(RenderState::ZEnable, c.zEnable);
        device_->SetRenderState(RenderState::ZWriteEnable, c.zWrite);
        device_->SetRenderState(RenderState::ZFunc, CmpLessEqual);
        const uint32_t colors[2] = {Argb(255, 255, 0, 0), Argb(255, 0, 255, 0)};
        const float depths[2] = {c.firstZ, c.secondZ};
        for (int i = 0; i < 2; ++i) {
            // Both quads cover the same pixels, so depth state and draw order alone decide pixel
            // (4, 4).
            const Vertex2 quad[4] = {{0, 0, depths[i], colors[i], 0, 0},
                                     {8, 0, depths[i], colors[i], 0, 0},
                                     {8, 8, depths[i], colors[i], 0, 0},
                                     {0, 8, depths[i], colors[i], 0, 0}};
            device_->DrawPrimitiveUP(PrimitiveType::TriangleFan, 2, quad, sizeof(Vertex2));
        }
        device_->EndScene();
        EXPECT_EQ(ReadBack()[4 * kWidth + 4] & 0xFFFFFF, c.expected);
    }
}

TEST_F(GlDeviceTest, FillAndShadeModes) {
    const uint32_t red = Argb(255, 255, 0, 0), blue = Argb(255, 0, 0, 255);
    // Flat shading takes the first vertex's colour; wireframe leaves the inside empty.
    // Half-integer positions lie on pixel centres in the 2D projection, so the edges of the
    // wireframe fall inside pixels rather than between them.
    const Vertex2 triangle[3] = {{2.5f, 2.5f, 0.1f, red, 0, 0},
                                 {42.5f, 2.5f, 0.1f, blue, 0, 0},
                                 {2.5f, 42.5f, 0.1f, blue, 0, 0}};
    Begin2d();
    device_->SetRenderState(RenderState::ShadeMode, ShadeFlat);
    device_->DrawPrimitiveUP(PrimitiveType::TriangleList, 1, triangle, sizeof(Vertex2));
    device_->EndScene();
    // Pixel (10, 10) lies well inside the triangle, where smooth shading would mix in blue; pure
    // red shows that the first vertex's colour was used.
    EXPECT_EQ(ReadBack()[10 * kWidth + 10] & 0xFFFFFF, 0xFF0000u);

    // The filled triangle must go first, or its red would still stand inside the wireframe.
    device_->Clear(0, nullptr, clear::Target, 0, 1.0f, 0);
    Begin2d();
    device_->SetRenderState(RenderState::FillMode, FillWireframe);
    device_->DrawPrimitiveUP(PrimitiveType::TriangleList, 1, triangle, sizeof(Vertex2));
    device_->EndScene();
    const auto pixels = ReadBack();
    EXPECT_EQ(pixels[10 * kWidth + 10] & 0xFFFFFF, 0u);
    // Row 2 holds the edge at y = 2.5. Only its presence is checked, not its colour.
    EXPECT_NE(pixels[2 * kWidth + 10] & 0xFFFFFF, 0u);  // the top edge
}

TEST_F(GlDeviceTest, DrawsWithoutPrimitivesAreSkipped) {
    Begin2d();
    const Vertex2 one[1] = {{0, 0, 0, 0xFFFFFFFF, 0, 0}};
    // Resetting after Begin2d keeps the count to the draws below, which must return Ok without
    // being counted as draw calls.
    device_->ResetStats();
    EXPECT_EQ(device_->DrawPrimitiveUP(PrimitiveType::LineStrip, 0, one, sizeof(Vertex2)),
              Result::Ok);
    // uint32_t(-1) is 4294967295, what a count of -1 turns into; it is skipped like zero instead
    // of being multiplied into a vertex count.
    EXPECT_EQ(
        device_->DrawPrimitiveUP(PrimitiveType::TriangleList, uint32_t(-1), one, sizeof(Vertex2)),
        Result::Ok);
    const uint16_t indices[1] = {0};
    EXPECT_EQ(device_->DrawIndexedPrimitiveUP(PrimitiveType::TriangleList, 0, 1, 0, indices, one,
                                              sizeof(Vertex2)),
              Result::Ok);
    EXPECT_EQ(device_->GetStats().drawCalls, 0u);
    device_->EndScene();
}

TEST_F(GlDeviceTest, IndexedDrawUsesSixteenBitIndices) {
    Begin2d();
    const uint32_t red = Argb(255, 255, 0, 0), green = Argb(255, 0, 255, 0);
    // Vertices 0 to 3 are a decoy; the indices pick the quad at 4 to 7.
    const Vertex2 v[8] = {{0, 0, 0.1f, red, 0, 0},     {4, 0, 0.1f, red, 0, 0},
                          {4, 4, 0.1f, red, 0, 0},     {0, 4, 0.1f, red, 0, 0},
                          {10, 10, 0.1f, green, 0, 0}, {20, 10, 0.1f, green, 0, 0},
                          {20, 20, 0.1f, green, 0, 0}, {10, 20, 0.1f, green, 0, 0}};
    const uint16_t indices[6] = {4, 5, 6, 4, 6, 7};
    // Lowest index 4, four vertices, two triangles. The indices count from the start of v, not
    // from vertex 4: adding the minimum again would turn 4 into 8, past the array.
    ASSERT_EQ(device_->DrawIndexedPrimitiveUP(PrimitiveType::TriangleList, 4, 4, 2, indices, v,
                                              sizeof(Vertex2)),
              Result::Ok);
    device_->EndScene();
    const auto pixels = ReadBack();
    EXPECT_EQ(pixels[15 * kWidth + 15] & 0xFFFFFF, green & 0xFFFFFF);
    EXPECT_EQ(pixels[2 * kWidth + 2] & 0xFFFFFF, 0u);
}

TEST_F(GlDeviceTest, OpaqueFormatIgnoresTheAlphaByte) {
    // Alpha byte 0: drawn with alpha blending, only the opaque format shows the texel.
    for (Format format : {Format::X8R8G8B8, Format::A8R8G8B8}) {
        SCOPED_TRACE(int(format));
        auto texture = MakeTexture(1, 1, {Argb(0, 10, 20, 30)}, format);
        device_->Clear(0, nullptr, clear::Target, 0, 1.0f, 0);
        Begin2d();
        device_->SetTexture(0, texture);
        // With these factors, alpha 0 gives texel * 0 + black * 1 = black. X8R8G8B8 reads as fully
        // opaque, giving texel * 1 + black * 0, and 10, 20, 30 comes out as 0x0A141E.
        device_->SetRenderState(RenderState::AlphaBlendEnable, 1);
        device_->SetRenderState(RenderState::SrcBlend, BlendSrcAlpha);
        device_->SetRenderState(RenderState::DestBlend, BlendInvSrcAlpha);
        DrawQuad(0, 0, 4, 4, 0xFFFFFFFF);
        device_->EndScene();
        EXPECT_EQ(ReadBack()[kWidth + 1] & 0xFFFFFF, format == Format::X8R8G8B8 ? 0x0A141Eu : 0u);
    }
}

TEST_F(GlDeviceTest, MipFilterOnASingleLevelTextureSamplesTheTexture) {
    // Four equal texels: however they are filtered, the blue value stays 200.
    auto texture = MakeTexture(2, 2, std::vector<uint32_t>(4, Argb(255, 0, 0, 200)));
    Begin2d();
    device_->SetTexture(0, texture);
    device_->SetSamplerState(0, SamplerState::MinFilter, FilterLinear);
    // In OpenGL, a mipmapping minification filter on a texture with an incomplete mip chain
    // samples black, so a single-level texture has to stay usable with a mip filter set.
    device_->SetSamplerState(0, SamplerState::MipFilter, FilterLinear);
    // Minified: the quad is smaller than the texture.
    DrawQuad(4, 4, 5, 5, 0xFFFFFFFF);
    device_->EndScene();
    EXPECT_EQ(ReadBack()[4 * kWidth + 4] & 0xFFFFFF, 200u);
}

TEST_F(GlDeviceTest, ClearKeepsToTheViewportAndTheScissorRectangle) {
    // Each clear paints a smaller area over the last, so a pixel's colour tells which limits
    // applied to it: blue over the whole target, red in columns 8 to 23 and rows 4 to 19, green
    // where the scissor rectangle applies as well.
    device_->Clear(0, nullptr, clear::Target, Argb(255, 0, 0, 255), 1.0f, 0);
    Viewport vp{8, 4, 16, 16, 0, 1};
    ASSERT_EQ(device_->SetViewport(vp), Result::Ok);
    device_->Clear(0, nullptr, clear::Target, Argb(255, 255, 0, 0), 1.0f, 0);
    device_->SetScissorRect(Rect{8, 4, 12, 8});
    device_->SetRenderState(RenderState::ScissorTestEnable, 1);
    device_->Clear(0, nullptr, clear::Target, Argb(255, 0, 255, 0), 1.0f, 0);
    const auto pixels = ReadBack();
    EXPECT_EQ(pixels[0] & 0xFFFFFF, 0x0000FFu);                 // outside the viewport
    EXPECT_EQ(pixels[10 * kWidth + 20] & 0xFFFFFF, 0xFF0000u);  // viewport, not scissor
    EXPECT_EQ(pixels[5 * kWidth + 9] & 0xFFFFFF, 0x00FF00u);    // both
    EXPECT_EQ(pixels[4 * kWidth + 7] & 0xFFFFFF, 0x0000FFu);    // left of the viewport
    EXPECT_EQ(pixels[20 * kWidth + 24] & 0xFFFFFF, 0x0000FFu);  // right edge exclusive
    EXPECT_EQ(pixels[19 * kWidth + 23] & 0xFFFFFF, 0xFF0000u);  // last viewport pixel
    // Starting at column 60 with width 16, it would end at column 75; such a viewport is refused
    // rather than cut to fit.
    EXPECT_EQ(device_->SetViewport(Viewport{60, 0, 16, 16, 0, 1}), Result::InvalidCall);
}

}  // namespace
}  // namespace port::gfx::test

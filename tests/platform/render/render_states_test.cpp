// State recording and commit: caching, blend modes, alpha test, lights, and the draw calls'
// primitive counts and vertex set-up, observed on a recording device.
#include <set>

#include "tests/platform/render/renderer_fixture.h"

namespace KS50::test {
namespace {

using port::gfx::RenderState;
using port::gfx::TextureStageState;
namespace v = port::gfx::value;

// Checks that effects, lights and materials only record what is wanted and that the next draw
// commits the difference to the device. The tests draw, empty the record, change something and
// draw again, so that what is recorded afterwards is exactly what the change cost. Others force
// everything out again through a device reset, or make a device call fail and watch where the
// commit stops. The rest check the arguments of the draw calls and the shader constants.
// StatesSent reduces a record to the set of render states it touched, so repeated sends of one
// state count once.
std::set<uint64_t> StatesSent(const port::gfx::test::RecordingDevice& device) {
    std::set<uint64_t> out;
    for (const auto& c : device.calls) {
        if (c.op == "SetRenderState") {
            out.insert(c.args[0]);
        }
    }
    return out;
}

TEST_F(RendererTest, SecondIdenticalDrawSendsNoState) {
    Begin2dFrame();
    DrawQuad(0, 0, 10, 10);
    EXPECT_GT(StateCalls(), 0u);
    device_.ClearRecord();
    // The corners differ from the first quad's while the states do not: new vertices alone must
    // cost no state call.
    DrawQuad(20, 20, 30, 30);
    EXPECT_EQ(StateCalls(), 0u);
    EXPECT_EQ(device_.Count("SetTexture"), 0u);
    EXPECT_EQ(device_.draws.size(), 1u);
    End2dFrame();
}

TEST_F(RendererTest, AfterAResetEveryStateIsSentAgain) {
    TLight light;
    impl_->SetLight(1, light);  // two lights: a default one at 0 and this one
    impl_->SetMaterial(TMaterial());
    Begin2dFrame();
    DrawQuad(0, 0, 10, 10);
    End2dFrame();
    // Both events are needed before frames begin again; the reset also makes the renderer forget
    // what it believes the device holds.
    impl_->HandleDeviceEvent(kDeviceReset);
    impl_->HandleDeviceEvent(kDeviceResetDone);
    device_.ClearRecord();
    Begin2dFrame();
    // The reset device lost its transforms too: view, world and the 2D projection again.
    EXPECT_EQ(device_.Count("SetTransform"), 3u);
    DrawQuad(0, 0, 10, 10);
    const auto sent = StatesSent(device_);
    for (RenderState s :
         {RenderState::AlphaBlendEnable, RenderState::SrcBlend, RenderState::DestBlend,
          RenderState::SrcBlendAlpha, RenderState::AlphaTestEnable, RenderState::CullMode,
          RenderState::ZEnable, RenderState::ZWriteEnable, RenderState::TextureFactor,
          RenderState::Lighting}) {
        // The set tells only that a state was sent, not how often or with what value.
        EXPECT_EQ(sent.count(uint64_t(s)), 1u) << "render state " << uint32_t(s);
    }
    // The filters and wraps of stage 0; the other stages' wraps were never requested.
    EXPECT_EQ(device_.Count("SetSamplerState"), 5u);
    // Both lights come back, the default one at index 0 included, because a reset device has
    // forgotten them all.
    EXPECT_EQ(device_.Count("SetLight"), 2u);
    EXPECT_EQ(device_.Count("SetMaterial"), 1u);
    End2dFrame();
}

TEST_F(RendererTest, DisplayModeChangeSendsTheStatesAgain) {
    Begin2dFrame();
    DrawQuad(0, 0, 10, 10);
    // A weaker step than a reset: states without a cache of their own, such as culling and depth,
    // are sent again, but the cached blend factors are not.
    impl_->ResetAppliedStates();
    device_.ClearRecord();
    DrawQuad(0, 0, 10, 10);
    const auto sent = StatesSent(device_);
    EXPECT_EQ(sent.count(uint64_t(RenderState::CullMode)), 1u);
    EXPECT_EQ(sent.count(uint64_t(RenderState::ZEnable)), 1u);
    // The caches still hold what was sent: unchanged cached states stay quiet.
    EXPECT_EQ(sent.count(uint64_t(RenderState::SrcBlend)), 0u);
    End2dFrame();
}

// One row of the blend table. The mode and its two flags are set on the effect; the other fields
// are the values the device must hold after a draw, with alphaArg and alphaOp read from texture
// stage 0.
struct BlendExpect {
    int mode;
    bool colorFlag, alphaFlag;
    uint32_t sep, src, dest, srcA, destA, blend;
    uint32_t alphaArg, alphaOp;
};

TEST_F(RendererTest, BlendModesSetTheirFactorsInAnyOrder) {
    // Short names keep the table readable. The device computes source x src + target x dest, so
    // the pair Z, O leaves the target as it was and O, Z replaces it. In the mode 6 rows a flag
    // that is off therefore shows up as Z, O in its own half: colour off gives src Z and dest O,
    // alpha off gives srcA Z and destA O.
    const uint32_t Z = v::BlendZero, O = v::BlendOne, SA = v::BlendSrcAlpha,
                   ISA = v::BlendInvSrcAlpha;
    const uint32_t T = v::TaTexture, F = v::TaTFactor, M = v::TopModulate, S1 = v::TopSelectArg1;
    // A sequence, so that each row also checks the transition from the row before it. Mode 1
    // keeps the previous colour factors.
    const BlendExpect rows[] = {
        {0, true, true, 0, SA, ISA, O, Z, 1, T, M},
        {1, true, true, 0, SA, ISA, O, Z, 0, F, S1},
        {2, true, true, 0, SA, O, O, Z, 1, T, M},
        {3, true, true, 0, Z, v::BlendInvSrcColor, O, Z, 1, F, S1},
        {4, true, true, 0, Z, v::BlendSrcColor, O, Z, 1, T, M},
        // Untextured, replacing the colour writes the vertex alpha.
        {5, true, true, 1, O, Z, O, Z, 1, v::TaDiffuse, S1},
        {5, true, false, 1, O, Z, Z, O, 1, v::TaDiffuse, S1},
        {6, true, false, 1, SA, ISA, Z, O, 1, T, M},
        {6, true, true, 1, SA, ISA, O, O, 1, T, M},
        {6, false, true, 1, Z, O, O, O, 1, T, M},
        {0, true, true, 0, SA, ISA, O, Z, 1, T, M},
        {1, true, true, 0, SA, ISA, O, Z, 0, F, S1},
        {0, true, true, 0, SA, ISA, O, Z, 1, T, M},
    };
    Begin2dFrame();
    auto effect = renderer_->GetDefault2dEffect();
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "mode " << row.mode << " colour " << row.colorFlag
                                        << " alpha " << row.alphaFlag);
        // The setters reach only the effect; the device sees nothing until DrawQuad commits, so
        // the values are read after it.
        effect->SetBlendMode(row.mode);
        effect->SetBlendColorFlag(row.colorFlag);
        effect->SetBlendAlphaFlag(row.alphaFlag);
        DrawQuad(0, 0, 10, 10);
        EXPECT_EQ(StateValue(RenderState::SeparateAlphaBlendEnable), row.sep);
        EXPECT_EQ(StateValue(RenderState::SrcBlend), row.src);
        EXPECT_EQ(StateValue(RenderState::DestBlend), row.dest);
        EXPECT_EQ(StateValue(RenderState::SrcBlendAlpha), row.srcA);
        EXPECT_EQ(StateValue(RenderState::DestBlendAlpha), row.destA);
        EXPECT_EQ(StateValue(RenderState::AlphaBlendEnable), row.blend);
        EXPECT_EQ(StageState(0, TextureStageState::AlphaArg1), row.alphaArg);
        EXPECT_EQ(StageState(0, TextureStageState::AlphaOp), row.alphaOp);
        // Opaque and replace-colour modes draw every pixel; the others drop alpha 0.
        const bool test = row.mode != 1 && row.mode != 5;
        EXPECT_EQ(StateValue(RenderState::AlphaTestEnable), test ? 1u : 0u);
        if (test) {
            // With a reference of 1 and a greater-or-equal test, alpha 0 is dropped and 1 to 255
            // pass. The two values are checked only while the test is on, since they have no
            // effect otherwise.
            EXPECT_EQ(StateValue(RenderState::AlphaRef), 1u);
            EXPECT_EQ(StateValue(RenderState::AlphaFunc), v::CmpGreaterEqual);
        }
    }
    End2dFrame();
}

TEST_F(RendererTest, UnknownBlendModeIsLoggedAndKeepsTheRest) {
    Begin2dFrame();
    auto effect = renderer_->GetDefault2dEffect();
    // A known mode first, so that there are factors for the unknown one to leave in place: source
    // alpha and one, as in the table above.
    effect->SetBlendMode(2);
    DrawQuad(0, 0, 10, 10);
    log_.Reset();
    effect->SetBlendMode(7);
    DrawQuad(0, 0, 10, 10);
    // The whole list is compared, so a second message from the same draw would fail here as well.
    EXPECT_EQ(log_.Messages(), std::vector<std::string>{"Unknown blendMode 7"});
    EXPECT_EQ(StateValue(RenderState::SrcBlend), v::BlendSrcAlpha);
    EXPECT_EQ(StateValue(RenderState::DestBlend), v::BlendOne);
    // It counts as applied: the next identical draw logs nothing more.
    DrawQuad(0, 0, 10, 10);
    EXPECT_EQ(log_.Messages().size(), 1u);
    End2dFrame();
}

TEST_F(RendererTest, SeparateAlphaModeIsAdditiveOnQuirkyAdapters) {
    for (const char* adapter : {"ATI Radeon 9600 XT", "Matrox Mirage 3 Plus"}) {
        SCOPED_TRACE(adapter);
        // The adapter name has to change while the renderer is down, so that the set-up that
        // follows sees it. The last SetUp is undone by the test's ordinary tear-down.
        TearDown();
        device_.adapter = adapter;
        SetUp();
        Begin2dFrame();
        renderer_->GetDefault2dEffect()->SetBlendMode(6);
        DrawQuad(0, 0, 10, 10);
        // These adapters get plain additive blending, one and one, in place of the separate alpha
        // factors that mode 6 uses elsewhere.
        EXPECT_EQ(StateValue(RenderState::SeparateAlphaBlendEnable), 0u);
        EXPECT_EQ(StateValue(RenderState::SrcBlend), v::BlendOne);
        EXPECT_EQ(StateValue(RenderState::DestBlend), v::BlendOne);
        EXPECT_EQ(StateValue(RenderState::AlphaBlendEnable), 1u);
        End2dFrame();
    }
}

TEST_F(RendererTest, MoreLightsAreEnabledAndSetOnTheNextCommit) {
    ASSERT_TRUE(renderer_->LockAndBeginDraw());
    ASSERT_TRUE(renderer_->Begin3d());
    renderer_->SetEffect(TEffect::Create());
    TVertexLit tri[3] = {};
    TVertexSet set(tri, 3);
    impl_->SetLight(0, TLight());
    // This draw commits light 0, so that after the record is cleared only the two new lights are
    // left to send.
    renderer_->DrawVertices(kPrimTriangleList, &set);
    Flush();
    device_.ClearRecord();
    TLight off;
    off.enabled = false;
    impl_->SetLight(1, TLight());
    impl_->SetLight(2, off);
    renderer_->DrawVertices(kPrimTriangleList, &set);
    Flush();
    // Light 2 is disabled, so its parameters are not sent; only the switch below tells the device
    // about it.
    EXPECT_EQ(device_.Count("SetLight"), 1u);
    ASSERT_EQ(device_.Count("LightEnable"), 2u);
    std::vector<std::vector<uint64_t>> enables;
    for (const auto& c : device_.calls) {
        if (c.op == "LightEnable") {
            enables.push_back(c.args);
        }
    }
    // The arguments are the index and the on/off flag.
    EXPECT_EQ(enables[0], (std::vector<uint64_t>{1, 1}));
    EXPECT_EQ(enables[1], (std::vector<uint64_t>{2, 0}));
    renderer_->End3d();
    renderer_->EndDraw();
}

TEST_F(RendererTest, LightThatCannotBeEnabledEndsTheCommit) {
    ASSERT_TRUE(renderer_->LockAndBeginDraw());
    ASSERT_TRUE(renderer_->Begin3d());
    renderer_->SetEffect(TEffect::Create());
    TVertexLit tri[3] = {};
    TVertexSet set(tri, 3);
    impl_->SetLight(0, TLight());
    TMaterial material;
    material.power = 4.0f;
    impl_->SetMaterial(material);
    device_.failures["LightEnable"] = port::gfx::Result::InvalidCall;
    renderer_->DrawVertices(kPrimTriangleList, &set);
    Flush();
    // The commit sends lights before the material and stops at the first failure, so the material
    // is never reached.
    EXPECT_EQ(device_.Count("SetMaterial"), 0u);
    EXPECT_EQ(device_.draws.size(), 1u);  // the draw itself still goes out
    device_.failures.clear();
    renderer_->DrawVertices(kPrimTriangleList, &set);
    Flush();
    // The skipped material was not marked as sent, so the next draw, with the failure gone, still
    // delivers it.
    EXPECT_EQ(device_.Count("SetMaterial"), 1u);
    renderer_->End3d();
    renderer_->EndDraw();
}

TEST_F(RendererTest, PrimitiveCounts) {
    struct Case {
        int type, count, primitives;
    } cases[] = {
        {kPrimPointList, 5, 5},   {kPrimLineList, 5, 2},     {kPrimLineStrip, 1, 0},
        {kPrimLineStrip, 4, 3},   {kPrimTriangleList, 7, 2}, {kPrimTriangleStrip, 5, 3},
        {kPrimTriangleFan, 4, 2}, {kPrimTriangleFan, 1, -1}, {9, 3, 3},
    };
    for (const auto& c : cases) {
        // Lists divide and drop the remainder: 5 line vertices give 2 lines, 7 triangle vertices
        // give 2 triangles. Strips and fans subtract: 5 - 2 = 3, and a fan of one vertex gives a
        // raw -1. An unknown type such as 9 returns the vertex count itself.
        EXPECT_EQ(TGfxRendererImpl::PrimitiveCount(c.type, c.count), c.primitives)
            << c.type << " x " << c.count;
    }
}

TEST_F(RendererTest, DrawCallsCarryPrimitiveCountsAndStrides) {
    Begin2dFrame();
    TVertex2d v[8] = {};
    // Seven indices on purpose: the seventh completes no triangle and must not be counted.
    const uint16_t indices[7] = {0, 1, 2, 2, 3, 0, 1};
    TVertexSet set(v, 8);
    renderer_->DrawIndexedVertices(kPrimTriangleList, &set, indices, 7);
    TVertexSet one(v, 1);
    renderer_->DrawVertices(kPrimLineStrip, &one);
    TVertexSet none(v, 0);
    renderer_->DrawVertices(kPrimTriangleFan, &none);
    std::vector<std::vector<uint64_t>> draws;
    for (const auto& c : device_.calls) {
        if (c.op == "DrawIndexedPrimitiveUP" || c.op == "DrawPrimitiveUP") {
            draws.push_back(c.args);
        }
    }
    ASSERT_EQ(draws.size(), 3u);
    // In order: the type, the lowest vertex index, the vertex count, the primitive count (7 / 3 =
    // 2) and the stride. A TVertex2d takes 24 bytes: three position floats, a packed colour and
    // two texture coordinates.
    EXPECT_EQ(draws[0], (std::vector<uint64_t>{kPrimTriangleList, 0, 8, 2, 24}));
    EXPECT_EQ(draws[1], (std::vector<uint64_t>{kPrimLineStrip, 0, 24}));    // still made
    // The raw count for an empty fan would be 0 - 2; the draw call holds it at zero, since the
    // device takes an unsigned count.
    EXPECT_EQ(draws[2], (std::vector<uint64_t>{kPrimTriangleFan, 0, 24}));  // not -2
    End2dFrame();
}

TEST_F(RendererTest, VertexKindChoosesFormatAndLighting) {
    struct Case {
        int kind;
        uint32_t fvf, lighting;
    } cases[] = {
        {kVertexColored, port::gfx::fvf::Xyz | port::gfx::fvf::Diffuse | port::gfx::fvf::Tex1, 0},
        {kVertex2d, port::gfx::fvf::Xyz | port::gfx::fvf::Diffuse | port::gfx::fvf::Tex1, 0},
        {kVertexTransformed,
         port::gfx::fvf::XyzRhw | port::gfx::fvf::Diffuse | port::gfx::fvf::Tex1, 0},
        {kVertexLit, port::gfx::fvf::Xyz | port::gfx::fvf::Normal | port::gfx::fvf::Tex1, 1},
    };
    ASSERT_TRUE(renderer_->LockAndBeginDraw());
    ASSERT_TRUE(renderer_->Begin3d());
    renderer_->SetEffect(TEffect::Create());
    impl_->SetShadeMode(kShadeWireframeOnce);  // lighting follows the kind whatever this says
    for (const auto& c : cases) {
        // TVertexLit serves only as zeroed memory, big enough for each of these layouts. The kind
        // passed to the vertex set decides how the bytes are read.
        TVertexLit storage[3] = {};
        TVertexSet set(c.kind, storage, 3);
        renderer_->DrawVertices(kPrimTriangleList, &set);
        Flush();
        ASSERT_FALSE(device_.draws.empty());
        EXPECT_EQ(device_.draws.back().fvf, c.fvf) << c.kind;
        EXPECT_EQ(StateValue(RenderState::Lighting), c.lighting) << c.kind;
    }
    renderer_->End3d();
    renderer_->EndDraw();
}

TEST_F(RendererTest, WireframeLastsOneDrawInShadeModeFourAndStaysInModeZero) {
    ASSERT_TRUE(renderer_->LockAndBeginDraw());
    ASSERT_TRUE(renderer_->Begin3d());
    renderer_->SetEffect(TEffect::Create());
    TVertexLit tri[3] = {};
    TVertexSet set(tri, 3);
    // Returns the fill modes sent since the last call and empties the record, so each check below
    // covers only the draws made just before it.
    auto fillModes = [this] {
        std::vector<uint64_t> out;
        for (const auto& c : device_.calls) {
            if (c.op == "SetRenderState" && c.args[0] == uint64_t(RenderState::FillMode)) {
                out.push_back(c.args[1]);
            }
        }
        device_.ClearRecord();
        return out;
    };
    impl_->SetShadeMode(kShadeWireframeOnce);
    renderer_->DrawVertices(kPrimTriangleList, &set);
    Flush();
    // Mode four wraps its draw: wireframe before it, solid again after it.
    EXPECT_EQ(fillModes(), (std::vector<uint64_t>{v::FillWireframe, v::FillSolid}));
    impl_->SetShadeMode(0);
    renderer_->DrawVertices(kPrimTriangleList, &set);
    Flush();
    // Mode zero sends wireframe and does not undo it, and the Gouraud draw sends no fill mode of
    // its own. Two draws therefore leave a single entry, and the Gouraud one comes out in
    // wireframe.
    impl_->SetShadeMode(kShadeGouraud);
    renderer_->DrawVertices(kPrimTriangleList, &set);
    Flush();
    EXPECT_EQ(fillModes(), (std::vector<uint64_t>{v::FillWireframe}));  // still wireframe
    impl_->SetShadeMode(kShadeWireframeOnce);
    renderer_->DrawVertices(kPrimTriangleList, &set);
    Flush();
    // Wireframe is sent even though the device is already in it, and the solid that follows ends
    // what mode zero left behind.
    EXPECT_EQ(fillModes(), (std::vector<uint64_t>{v::FillWireframe, v::FillSolid}));
    renderer_->End3d();
    renderer_->EndDraw();
}

TEST_F(RendererTest, ToonPathFillsItsConstantsAndStages) {
    // The toon path needs the normalisation cube, which is made only when a reset is followed by
    // its completion.
    impl_->HandleDeviceEvent(kDeviceReset);
    impl_->HandleDeviceEvent(kDeviceResetDone);
    ASSERT_TRUE(impl_->HasNormalizationCube());
    ASSERT_TRUE(renderer_->LockAndBeginDraw());
    ASSERT_TRUE(renderer_->Begin3d());
    renderer_->SetEffect(TEffect::Create());
    TVertexLit tri[3] = {};
    TVertexSet set(tri, 3);
    impl_->SetShadeMode(kShadeToon);
    TMaterial material;
    material.diffuse = TColor(0.5f, 0.25f, 1.0f, 1.0f);
    impl_->SetMaterial(material);

    // Without a light the light registers are empty: the output is black.
    renderer_->DrawVertices(kPrimTriangleList, &set);
    Flush();
    ASSERT_EQ(device_.draws.size(), 1u);
    EXPECT_EQ(device_.draws[0].vertexShader, port::gfx::VertexShader::Toon);
    EXPECT_EQ(device_.draws[0].pixelShader, port::gfx::PixelShader::Toon);
    EXPECT_NE(device_.draws[0].textures[0], nullptr);  // the normalisation cube
    // A shader register holds four floats, so register 7, component 3 is element 31 of the flat
    // array.
    auto vc = [this](int reg, int i) { return device_.vertexConstants[size_t(reg * 4 + i)]; };
    auto pc = [this](int reg, int i) { return device_.pixelConstants[size_t(reg * 4 + i)]; };
    EXPECT_EQ(vc(7, 0), 0.0f);
    EXPECT_EQ(vc(8, 2), 0.0f);
    EXPECT_EQ(pc(3, 0), 0.0f);
    EXPECT_EQ(pc(2, 0), 0.5f);
    EXPECT_EQ(pc(2, 2), 1.0f);
    // The first three components are the material's diffuse colour, but the fourth is a fixed 0.4,
    // not the material's alpha of 1.
    EXPECT_EQ(pc(2, 3), 0.4f);

    TLight light;
    light.direction = TVec3(0.0f, -1.0f, 0.5f);
    light.diffuse = TColor(0.75f, 0.5f, 0.25f, 1.0f);
    impl_->SetLight(0, light);
    TMat4 world;
    world.m[3][0] = 2.0f;  // a translation: the inverse world's rows carry it back
    renderer_->SetWorldMatrix(world);
    renderer_->DrawVertices(kPrimTriangleList, &set);
    Flush();
    // Register 7 holds the direction towards the light, the reverse of the way it travels: (0, -1,
    // 0.5) becomes (0, 1, -0.5), with 1 in the last component.
    EXPECT_EQ(vc(7, 1), 1.0f);
    EXPECT_EQ(vc(7, 2), -0.5f);
    EXPECT_EQ(vc(8, 1), 1.0f);
    EXPECT_EQ(vc(7, 3), 1.0f);
    EXPECT_EQ(pc(3, 0), 0.75f);
    EXPECT_EQ(pc(3, 2), 0.25f);
    // Transposing moves the x translation from the fourth row to the end of the first register,
    // hence component 3.
    EXPECT_EQ(vc(0, 3), 2.0f);  // c0..c3 hold the transposed world x view x projection
    // A pure translation leaves the diagonal at 1, in the inverse as well.
    EXPECT_EQ(vc(4, 0), 1.0f);  // c4..c6: the first three rows of the inverse world
    renderer_->End3d();
    renderer_->EndDraw();
}

TEST_F(RendererTest, EveryPassOfAChainDrawsWithItsOwnStates) {
    ASSERT_TRUE(renderer_->LockAndBeginDraw());
    ASSERT_TRUE(renderer_->Begin3d());
    auto first = TEffect::Create();
    auto second = T2dEffect::Create();
    second->SetBlendMode(2);
    // Two effects chained: one DrawVertices call has to draw the same vertices once for each of
    // them.
    first->SetNext(second);
    renderer_->SetEffect(first);
    TVertex2d quad[4] = {};
    TVertexSet set(quad, 4);
    renderer_->DrawVertices(kPrimTriangleFan, &set);
    Flush();
    ASSERT_EQ(device_.draws.size(), 2u);
    // Blend mode 2 belongs to the second effect alone, so this value shows that its states were
    // committed between the two draws and not merged with the first's.
    EXPECT_EQ(StateValue(RenderState::DestBlend), v::BlendOne);  // the second pass's
    renderer_->End3d();
    renderer_->EndDraw();
}

}  // namespace
}  // namespace KS50::test

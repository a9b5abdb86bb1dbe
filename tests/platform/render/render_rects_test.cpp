// Viewport and clip stacks, their device rectangles, and rectangle fills.
#include "tests/platform/render/renderer_fixture.h"

namespace KS50::test {
namespace {

using port::gfx::RenderState;
namespace v = port::gfx::value;

// Checks how rectangles given in screen coordinates reach the device as viewports, scissor
// rectangles, clears and filled quads. Viewports and clips live on stacks whose bottom entry
// stays, and each test compares the renderer's own view of them with the calls the device
// recorded. The fill tests also check that a fill puts back the requested states, the section and
// the transforms it found. LastCall searches the record from its end and gives the arguments of
// the newest call of that name, or an empty list if there was none.
std::vector<uint64_t> LastCall(const port::gfx::test::RecordingDevice& device,
                               const std::string& op) {
    for (auto it = device.calls.rbegin(); it != device.calls.rend(); ++it) {
        if (it->op == op) {
            return it->args;
        }
    }
    return {};
}

TEST_F(RendererTest, PushAndPopRestoreTheViewportExactly) {
    TRendererData* data = TRendererData::Get();
    const TRect base = renderer_->GetViewport();
    // Set by hand, so that a push which throws the projection away shows up as a cleared flag.
    data->projectionValid = true;
    renderer_->PushViewport(base);  // the same rectangle: nothing becomes not valid
    EXPECT_TRUE(data->projectionValid);
    renderer_->PopViewport();
    EXPECT_TRUE(data->projectionValid);

    const TRect inner(100, 50, 300, 250);
    renderer_->PushViewport(inner);
    EXPECT_FALSE(data->projectionValid);
    EXPECT_EQ(renderer_->GetViewport(), inner);
    // The device takes a position and a size, while TRect holds edges: 300 - 100 and 250 - 50 give
    // 200 by 200.
    EXPECT_EQ(LastCall(device_, "SetViewport"), (std::vector<uint64_t>{100, 50, 200, 200}));
    renderer_->PopViewport();
    EXPECT_EQ(renderer_->GetViewport(), base);
    EXPECT_EQ(data->viewportStack.size(), 1u);

    // The bottom entry is never popped.
    renderer_->PopViewport();
    EXPECT_EQ(data->viewportStack.size(), 1u);
    EXPECT_EQ(renderer_->GetViewport(), base);
}

TEST_F(RendererTest, ViewportIsClampedOffsetAndScaled) {
    struct Case {
        const char* name;
        TRect rect;
        TRendererHostView host;
        std::vector<uint64_t> device;  // x, y, width, height
    } cases[] = {
        {"inside", {10, 20, 110, 220}, {}, {10, 20, 100, 200}},
        {"clamped", {-50, -10, 2000, 900}, {}, {0, 0, 1024, 768}},
        {"inverted", {200, 200, 100, 100}, {}, {200, 200, 0, 0}},
        {"letterboxed", {0, 0, 1024, 768}, {16, 8}, {16, 8, 1024, 768}},
        {"hosted", {10, 10, 110, 60}, {0, 0, true, 0.5f, 2000, 2000}, {5, 5, 50, 25}},
        // Hosted: a viewport reaching past the client area is cut at its edge.
        {"hosted cut", {0, 0, 1024, 768}, {0, 0, true, 2.0f, 800, 600}, {0, 0, 1600, 1200}},
    };
    // The rectangle is first held to the screen, then offset or scaled. At scale 0.5 the edges 10,
    // 10, 110, 60 become position 5, 5 and size 50 by 25. In the last case the 800 by 600 client
    // area cuts the rectangle before the scale of 2, giving 1600 by 1200 rather than 2048 by 1536.
    // An inverted rectangle keeps its corner and gets size zero.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        impl_->HostView() = c.host;
        renderer_->SetViewport(c.rect);
        EXPECT_EQ(LastCall(device_, "SetViewport"), c.device);
    }
}

TEST_F(RendererTest, RefusedViewportKeepsThePreviousOne) {
    const TRect before = renderer_->GetViewport();
    device_.failures["SetViewport"] = port::gfx::Result::InvalidCall;
    renderer_->SetViewport(TRect(1, 2, 3, 4));
    // The two views differ after a refusal: GetViewport reports what the device last accepted,
    // while the top of the stack holds what was asked for.
    EXPECT_EQ(renderer_->GetViewport(), before);
    EXPECT_EQ(TRendererData::Get()->viewportStack.back(), TRect(1, 2, 3, 4));
}

TEST_F(RendererTest, ClipStackDrivesTheScissorTest) {
    // A clip equal to the whole screen needs no scissor, so the test is switched off rather than
    // given a full-size rectangle.
    EXPECT_EQ(StateValue(RenderState::ScissorTestEnable), 0u);  // the whole screen
    renderer_->PushClipRect(TRect(10, 0, 1024, 768));
    EXPECT_EQ(StateValue(RenderState::ScissorTestEnable), 1u);
    EXPECT_EQ(renderer_->GetClipRect(), TRect(10, 0, 1024, 768));
    impl_->HostView().letterboxX = 32;
    renderer_->PushClipRect(TRect(0, 0, 1024, 700));
    // Unlike a viewport, a scissor rectangle is sent as edges. The letterbox offset moves both
    // sides: 0 + 32 and 1024 + 32.
    EXPECT_EQ(LastCall(device_, "SetScissorRect"), (std::vector<uint64_t>{32, 0, 1056, 700}));
    impl_->HostView().letterboxX = 0;
    renderer_->PopClipRect();
    renderer_->PopClipRect();
    EXPECT_EQ(StateValue(RenderState::ScissorTestEnable), 0u);
    renderer_->PopClipRect();  // the bottom entry stays
    EXPECT_EQ(renderer_->GetClipRect(), TRect(0, 0, 1024, 768));
}

TEST_F(RendererTest, OrthoProjectionPutsPixelEdgesOnIntegers) {
    Begin2dFrame();
    const TMat4 p = renderer_->ProjectionMatrix();
    // (0, 0) is the top-left pixel's corner half a pixel out from the viewport's edge; the
    // device's own half-pixel shift lands it on the edge.
    const TVec4 topLeft = p.Transform(TVec4(0.5f, 0.5f, 0.0f, 1.0f));
    // The far corner is checked with z = 1 and the near one with z = 0, so the same two points
    // also show that depth passes through unchanged and that y is flipped.
    const TVec4 bottomRight = p.Transform(TVec4(1024.5f, 768.5f, 1.0f, 1.0f));
    EXPECT_FLOAT_EQ(topLeft.x, -1.0f);
    EXPECT_FLOAT_EQ(topLeft.y, 1.0f);
    EXPECT_FLOAT_EQ(topLeft.z, 0.0f);
    EXPECT_FLOAT_EQ(bottomRight.x, 1.0f);
    EXPECT_FLOAT_EQ(bottomRight.y, -1.0f);
    EXPECT_FLOAT_EQ(bottomRight.z, 1.0f);
    End2dFrame();
}

TEST_F(RendererTest, ClearDepthClearsTheWholeScreenAndRestoresTheViewport) {
    renderer_->PushViewport(TRect(100, 100, 200, 200));
    device_.ClearRecord();
    renderer_->ClearDepth(1.0f);
    std::vector<std::string> ops;
    for (const auto& c : device_.calls) {
        ops.push_back(c.op);
    }
    // A device clear reaches no further than the current viewport, so the viewport is widened
    // first and put back last. The order matters: clearing before the first call would leave depth
    // outside the pushed rectangle untouched.
    ASSERT_EQ(ops, (std::vector<std::string>{"SetViewport", "Clear", "SetViewport"}));
    EXPECT_EQ(device_.calls[0].args, (std::vector<uint64_t>{0, 0, 1024, 768}));
    // Depth alone is cleared; the colour already drawn in the frame must survive.
    EXPECT_EQ(device_.calls[1].args[1], uint64_t(port::gfx::clear::ZBuffer));
    EXPECT_EQ(device_.calls[2].args, (std::vector<uint64_t>{100, 100, 100, 100}));
}

// The game screen paints its whole window every frame: a device clear, not a drawn quad, and
// only inside the viewport and clip rectangle in force.
TEST_F(RendererTest, ClearViewportClearsTheViewportInsideTheClipWithoutDrawing) {
    renderer_->PushViewport(TRect(100, 50, 400, 350));
    renderer_->PushClipRect(TRect(100, 50, 300, 350));
    device_.ClearRecord();
    renderer_->ClearViewport(TColor(1.0f, 0.5f, 0.0f, 0.25f));
    EXPECT_TRUE(device_.draws.empty());
    // The push already sent the viewport, so the clear has no reason to send it again.
    EXPECT_EQ(device_.Count("SetViewport"), 0u);
    const std::vector<uint64_t> clear = LastCall(device_, "Clear");
    ASSERT_EQ(clear.size(), 5u);
    EXPECT_EQ(clear[0], 0u);  // no rectangles: the viewport
    EXPECT_EQ(clear[1], uint64_t(port::gfx::clear::Target));
    EXPECT_EQ(clear[2], 0xFFFF7F00u);  // opaque whatever the alpha asked
    // The clip is narrower than the viewport, and the scissor test is what holds the clear to it,
    // so it has to be on.
    EXPECT_EQ(StateValue(RenderState::ScissorTestEnable), 1u);
    renderer_->PopClipRect();
    renderer_->PopViewport();
}

// The four corners of the one quad a fill drew.
std::vector<std::pair<float, float>> FillCorners(const port::gfx::test::RecordingDevice& d) {
    std::vector<std::pair<float, float>> out;
    // Any count other than one gives an empty list, so a case that expects corners fails if the
    // fill is skipped or split in two.
    if (d.draws.size() != 1) {
        return out;
    }
    const auto* q = reinterpret_cast<const TVertex2d*>(d.draws[0].vertices.data());
    for (int i = 0; i < 4; ++i) {
        out.emplace_back(q[i].x, q[i].y);
    }
    return out;
}

TEST_F(RendererTest, FillRectClipsToTheScreen) {
    using Corners = std::vector<std::pair<float, float>>;
    // Corners run clockwise from the top left. A rectangle partly off the screen is cut at its
    // edge, as 1100 and 800 become 1024 and 768; one wholly outside, or with no width, draws
    // nothing at all.
    struct Case {
        const char* name;
        TRect rect;
        Corners corners;
    } cases[] = {
        {"inside", {10, 20, 30, 40}, {{10, 20}, {30, 20}, {30, 40}, {10, 40}}},
        {"over the left edge", {-5, 0, 5, 10}, {{0, 0}, {5, 0}, {5, 10}, {0, 10}}},
        {"over the bottom right",
         {1000, 760, 1100, 800},
         {{1000, 760}, {1024, 760}, {1024, 768}, {1000, 768}}},
        {"right of the screen", {1100, 0, 1200, 10}, {}},
        {"empty", {10, 10, 10, 20}, {}},
    };
    Begin2dFrame();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one open frame, so the record is emptied for each or the quad counts
        // would add up.
        device_.ClearRecord();
        renderer_->FillRect(c.rect, TColor(1, 0, 0, 1), nullptr);
        EXPECT_EQ(FillCorners(device_), c.corners);
    }
    End2dFrame();
}

TEST_F(RendererTest, FillRectReplacesColourAndRestoresRequestedStates) {
    Begin2dFrame();
    DrawQuad(0, 0, 4, 4);  // records the default effect's states
    const TRenderStateBlock before = impl_->GetRequested();
    device_.ClearRecord();
    renderer_->FillRect(TRect(0, 0, 8, 8), TColor(1.0f, 0.5f, 0.25f, 0.5f), nullptr);
    ASSERT_EQ(device_.draws.size(), 1u);
    const auto* q = reinterpret_cast<const TVertex2d*>(device_.draws[0].vertices.data());
    // Channels are cut down, not rounded: 0.5 x 255 = 127.5 gives 0x7F and 0.25 x 255 = 63.75
    // gives 0x3F.
    EXPECT_EQ(q[0].color.GetValue(), 0x7FFF7F3Fu);
    EXPECT_EQ(device_.draws[0].type, port::gfx::PrimitiveType::TriangleFan);
    EXPECT_EQ(device_.draws[0].textures[0], nullptr);
    EXPECT_EQ(StateValue(RenderState::SeparateAlphaBlendEnable), 1u);
    // Factors one and zero copy the source, alpha included, over the target, so a half-transparent
    // colour replaces what is there instead of mixing with it.
    EXPECT_EQ(StateValue(RenderState::SrcBlend), v::BlendOne);
    EXPECT_EQ(StateValue(RenderState::DestBlend), v::BlendZero);
    EXPECT_EQ(StateValue(RenderState::AlphaTestEnable), 0u);
    // The device still holds the fill's states at this point. What is restored is the requested
    // block, from which the next draw commits its own.
    EXPECT_EQ(impl_->GetRequested().blendMode, before.blendMode);
    EXPECT_EQ(impl_->GetRequested().alphaTestRef, before.alphaTestRef);
    EXPECT_TRUE(renderer_->IsIn2d());
    End2dFrame();
}

TEST_F(RendererTest, FillRectInAViewportDrawsInViewportSpace) {
    Begin2dFrame();
    renderer_->PushViewport(TRect(100, 50, 400, 350));
    device_.ClearRecord();
    renderer_->FillRect(TRect(0, 0, 10, 10), TColor(1, 1, 1, 1), nullptr);
    using Corners = std::vector<std::pair<float, float>>;
    // The corners start at 0, 0 and not at 100, 50: vertices stay relative to the viewport, and
    // the device viewport places them on the screen.
    EXPECT_EQ(FillCorners(device_), (Corners{{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
    renderer_->PopViewport();
    End2dFrame();
}

TEST_F(RendererTest, FillRectOutsideAFrameBeginsItsOwn) {
    renderer_->FillRect(TRect(0, 0, 8, 8), TColor(1, 1, 1, 1), nullptr);
    EXPECT_EQ(device_.Count("BeginScene"), 1u);
    EXPECT_EQ(device_.Count("EndScene"), 1u);
    EXPECT_EQ(device_.draws.size(), 1u);
    EXPECT_FALSE(renderer_->IsDrawing());
    EXPECT_FALSE(renderer_->IsIn2d());
    // The fill took the lock for its own frame and must let it go, or other threads would wait for
    // a frame that has already ended.
    EXPECT_EQ(TRendererData::Get()->mutex.GetHolderCount(), 0);
}

TEST_F(RendererTest, FillRectInside3dReturnsTo3dWithTheSameTransforms) {
    ASSERT_TRUE(renderer_->LockAndBeginDraw());
    ASSERT_TRUE(renderer_->Begin3d());
    // Each matrix differs from the identity in a different element, so a transform that is lost or
    // restored into the wrong slot fails its comparison.
    TMat4 world, view, projection;
    world.m[3][0] = 5.0f;
    view.m[3][1] = 6.0f;
    projection.m[0][0] = 0.5f;
    renderer_->SetWorldMatrix(world);
    renderer_->SetViewMatrix(view);
    renderer_->SetProjectionMatrix(projection);
    renderer_->FillRect(TRect(0, 0, 8, 8), TColor(1, 1, 1, 1), nullptr);
    EXPECT_EQ(device_.draws.size(), 1u);
    EXPECT_TRUE(renderer_->IsIn3d());
    EXPECT_FALSE(renderer_->IsIn2d());
    EXPECT_EQ(renderer_->WorldMatrix(), world);
    EXPECT_EQ(renderer_->ViewMatrix(), view);
    EXPECT_EQ(renderer_->ProjectionMatrix(), projection);
    renderer_->End3d();
    renderer_->EndDraw();
}

TEST_F(RendererTest, FrameThatCannotBeginLeavesFillStatesAlone) {
    device_.failures["BeginScene"] = port::gfx::Result::InvalidCall;
    impl_->SetBlendMode(2);
    renderer_->FillRect(TRect(0, 0, 8, 8), TColor(1, 1, 1, 1), nullptr);
    EXPECT_TRUE(device_.draws.empty());
    // The fill has to find out that no frame can begin before it changes anything, or undo what it
    // changed; mode 2 is still requested either way.
    EXPECT_EQ(impl_->GetRequested().blendMode, 2);
}

TEST_F(RendererTest, AmbientColourIsTheUnknownState) {
    const TColor ambient = renderer_->GetAmbientColor();
    // An alpha of -1 lies outside the 0..1 range of a channel, so it cannot be mistaken for a real
    // ambient colour.
    EXPECT_EQ(ambient, TColor(0, 0, 0, -1.0f));
}

}  // namespace
}  // namespace KS50::test

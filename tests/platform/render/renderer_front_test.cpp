// Draw brackets: the order checks with their exact messages, the mutex and the flags.
#include <functional>
#include <thread>

#include "tests/platform/render/renderer_fixture.h"

namespace KS50::test {
namespace {

// The tests here take a renderer over a recording device through its frame and section calls, in
// right and wrong order, and check what it returns, logs, locks and sends. A table of misuses does
// most of this: a Start value tells Enter which brackets to open, one wrong call is made, and
// Leave closes whatever is still open so that the next row starts idle. The remaining tests open
// and close their own brackets, and cover the frame mutex, refused render targets, transforms, the
// default effect and options.
enum class Start { Idle, Frame, Frame2d, Frame3d, Open2dAfterEnd, Open3dAfterEnd };

// The name does more than label a failure: a row whose name starts with "begin" is checked for a
// refused call and unchanged section flags, any other row for a true result.
struct MisuseCase {
    const char* name;
    Start start;
    std::function<bool(TRenderer*)> call;  // returns what the call returned (true for void)
    const char* message;
};

class RendererMisuseTest : public RendererTest {
protected:
    void Enter(Start start) {
        if (start == Start::Idle) {
            return;
        }
        ASSERT_TRUE(renderer_->LockAndBeginDraw());
        if (start == Start::Frame2d || start == Start::Open2dAfterEnd) {
            ASSERT_TRUE(renderer_->Begin2d());
        }
        if (start == Start::Frame3d || start == Start::Open3dAfterEnd) {
            ASSERT_TRUE(renderer_->Begin3d());
        }
        // Ends the frame with the section still open, the state in which End2d or End3d comes too
        // late.
        if (start == Start::Open2dAfterEnd || start == Start::Open3dAfterEnd) {
            renderer_->EndDraw();
        }
    }
    // Goes by the renderer's flags rather than by Start, because the call under test may already
    // have closed something. Sections are closed before the frame, since End2d or End3d after
    // EndDraw logs an error.
    void Leave() {
        if (renderer_->IsIn2d()) {
            renderer_->End2d();
        }
        if (renderer_->IsIn3d()) {
            renderer_->End3d();
        }
        if (renderer_->IsDrawing()) {
            renderer_->EndDraw();
        }
    }
};

TEST_F(RendererMisuseTest, EachMisuseLogsItsMessageAndChangesNothing) {
    // DrawQuad also flushes the draw cache, so a quad accepted by mistake would reach
    // device_.draws instead of staying in the batch.
    auto draw = [this](TRenderer*) {
        DrawQuad(0, 0, 10, 10);
        return true;
    };
    auto drawIndexed = [](TRenderer* r) {
        TVertex2d v[3] = {};
        const uint16_t indices[3] = {0, 1, 2};
        TVertexSet set(v, 3);
        r->DrawIndexedVertices(kPrimTriangleList, &set, indices, 3);
        return true;
    };
    // Messages are compared whole, prefix included: End2d after EndDraw logs with "ERROR: ", End3d
    // after EndDraw without it.
    const MisuseCase cases[] = {
        {"begin2d outside", Start::Idle, [](TRenderer* r) { return r->Begin2d(); },
         "ERROR: Calling Begin2d outside of a BeginDraw or BeginRenderTarget block!"},
        {"begin3d outside", Start::Idle, [](TRenderer* r) { return r->Begin3d(); },
         "ERROR: Calling Begin3d outside of a BeginDraw or BeginRenderTarget block!"},
        {"begin2d twice", Start::Frame2d, [](TRenderer* r) { return r->Begin2d(); },
         "Begin2d called when already in Begin2d state"},
        {"begin2d in 3d", Start::Frame3d, [](TRenderer* r) { return r->Begin2d(); },
         "Begin2d called when already in Begin3d state"},
        {"begin3d in 2d", Start::Frame2d, [](TRenderer* r) { return r->Begin3d(); },
         "Begin3d called when already in Begin2d state"},
        {"begin3d twice", Start::Frame3d, [](TRenderer* r) { return r->Begin3d(); },
         "Begin3d called when already in Begin3d state"},
        {"end2d not in 2d", Start::Frame,
         [](TRenderer* r) {
             r->End2d();
             return true;
         },
         "End2d called when not in Begin2d state"},
        {"end3d not in 3d", Start::Frame2d,
         [](TRenderer* r) {
             r->End3d();
             return true;
         },
         "End3d called when not in Begin3d state"},
        {"draw outside a section", Start::Frame, draw,
         "DrawVertices called when not in Begin2d or Begin3d state"},
        {"indexed draw outside a section", Start::Frame, drawIndexed,
         "DrawIndexedVertices called when not in Begin2d or Begin3d state"},
        {"end2d after EndDraw", Start::Open2dAfterEnd,
         [](TRenderer* r) {
             r->End2d();
             return !r->IsIn2d();  // the section is still closed
         },
         "ERROR: Calling End2d after EndDraw or EndRenderTarget!"},
        {"end3d after EndDraw", Start::Open3dAfterEnd,
         [](TRenderer* r) {
             r->End3d();
             // The flag must drop although End3d complains; a section left open returns false here
             // and fails EXPECT_TRUE(result).
             return !r->IsIn3d();
         },
         "Calling End3d after EndDraw or EndRenderTarget!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Enter(c.start);
        const bool wasIn2d = renderer_->IsIn2d();
        const bool wasIn3d = renderer_->IsIn3d();
        // rfind with position 0 looks only at the start of the name: "begin2d twice" matches,
        // "end2d not in 2d" does not.
        const bool isBegin = std::string(c.name).rfind("begin", 0) == 0;
        // Log and record are cleared after Enter, so that only the call under test counts.
        log_.Reset();
        device_.ClearRecord();
        const bool result = c.call(renderer_);
        // Comparing the whole list also fails on a second line or on none.
        EXPECT_EQ(log_.Messages(), std::vector<std::string>{c.message});
        EXPECT_EQ(device_.draws.size(), 0u);
        if (isBegin) {
            EXPECT_FALSE(result);
            EXPECT_EQ(renderer_->IsIn2d(), wasIn2d);
            EXPECT_EQ(renderer_->IsIn3d(), wasIn3d);
        } else {
            EXPECT_TRUE(result);
        }
        Leave();
    }
}

TEST_F(RendererTest, OneEnd2dClosesASectionAfterARefusedSecondBegin) {
    Begin2dFrame();
    // The section is already open, so this Begin2d returns false and the scope is handed that
    // refusal.
    T2dScope scope(renderer_->Begin2d());
    EXPECT_FALSE(scope.Began());
    scope.End();  // a scope that did not begin the section does not end it
    EXPECT_TRUE(renderer_->IsIn2d());
    // Sections are not counted: after two Begin2d calls, one of them refused, a single End2d
    // closes the section.
    renderer_->End2d();
    EXPECT_FALSE(renderer_->IsIn2d());
    renderer_->EndDraw();
}

TEST_F(RendererTest, FrameHoldsTheMutexUntilEndDraw) {
    TMutex& mutex = TRendererData::Get()->mutex;
    ASSERT_TRUE(renderer_->LockAndBeginDraw());
    EXPECT_EQ(mutex.GetHoldCount(), 1);
    // Starts as true, so the check passes only if the other thread really tried the lock and was
    // turned down.
    bool otherGotIt = true;
    // The attempt needs a second thread, as this one holds the mutex. Joining at once makes the
    // result ready to read.
    std::thread([&] { otherGotIt = mutex.Lock(0); }).join();
    EXPECT_FALSE(otherGotIt);
    renderer_->EndDraw();
    EXPECT_EQ(mutex.GetHolderCount(), 0);
    EXPECT_FALSE(renderer_->IsDrawing());
}

TEST_F(RendererTest, FailedFrameStartReleasesTheMutex) {
    struct Case {
        const char* name;
        port::gfx::Result failure;
        // Null where the text cannot be compared whole: that message contains a source line
        // number, so only its start and the part up to "Line " are checked.
        const char* message;
    } cases[] = {
        {"other", port::gfx::Result::InvalidCall, nullptr},
        // Last: a lost device stays lost until it is reset.
        {"lost", port::gfx::Result::DeviceLost,
         "TRenderer::BeginDraw: D3DERR_DEVICELOST on BeginScene"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log_.Reset();
        device_.failures["BeginScene"] = c.failure;
        EXPECT_FALSE(renderer_->LockAndBeginDraw());
        EXPECT_FALSE(renderer_->IsDrawing());
        // No EndDraw follows a failed start, so LockAndBeginDraw must itself give the mutex back.
        EXPECT_EQ(TRendererData::Get()->mutex.GetHolderCount(), 0);
        const auto messages = log_.Messages();
        // Fatal on purpose, because messages[0] is read next and an empty list has no such
        // element.
        ASSERT_EQ(messages.size(), 1u);
        if (c.message) {
            EXPECT_EQ(messages[0], c.message);
        } else {
            EXPECT_EQ(messages[0].rfind("DX Error: D3DERR_INVALIDCALL", 0), 0u) << messages[0];
            EXPECT_NE(messages[0].find("(0x8876086c), File rendererimpl, Line "), std::string::npos)
                << messages[0];
        }
    }
}

TEST_F(RendererTest, RenderTargetDuringAFrameIsRefusedSilently) {
    Begin2dFrame();
    log_.Reset();
    // The refusal must leave the running frame as it was, which is why End2dFrame can still close
    // it normally below.
    EXPECT_FALSE(renderer_->BeginRenderTarget(nullptr));
    EXPECT_TRUE(log_.Messages().empty());
    EXPECT_TRUE(renderer_->IsDrawing());
    EXPECT_TRUE(renderer_->IsIn2d());
    EXPECT_TRUE(renderer_->IsNotInRenderTarget());
    End2dFrame();
}

TEST_F(RendererTest, RenderTargetThatIsNoRenderTargetFailsAndKeepsTheViewport) {
    const TRect before = renderer_->GetViewport();
    log_.Reset();
    EXPECT_FALSE(renderer_->BeginRenderTarget(nullptr));
    EXPECT_FALSE(renderer_->IsDrawing());
    EXPECT_EQ(TRendererData::Get()->mutex.GetHolderCount(), 0);
    EXPECT_EQ(renderer_->GetViewport(), before);
    // The one entry is the bottom viewport pushed by AttachRenderer, 1024 by 768. A size of 2
    // would mean that the failed begin left its own viewport on top.
    EXPECT_EQ(TRendererData::Get()->viewportStack.size(), 1u);
    EXPECT_TRUE(log_.Messages().empty());
}

TEST_F(RendererTest, Begin2dAfter3dSetsTransformsAndProjectionAgain) {
    ASSERT_TRUE(renderer_->LockAndBeginDraw());
    ASSERT_TRUE(renderer_->Begin2d());
    renderer_->End2d();
    ASSERT_TRUE(renderer_->Begin3d());
    TMat4 scaled;
    // Makes the 3D projection differ from the one Begin2d sets, so the inequality below shows that
    // it was replaced.
    scaled.m[0][0] = 3.0f;
    renderer_->SetProjectionMatrix(scaled);
    renderer_->End3d();
    // Drops the transforms sent by the earlier sections, leaving only those of the next Begin2d to
    // count.
    device_.ClearRecord();
    ASSERT_TRUE(renderer_->Begin2d());
    // view, world, projection, and the device's 2D set-up again
    EXPECT_EQ(device_.Count("SetTransform"), 3u);
    EXPECT_NE(renderer_->ProjectionMatrix(), scaled);
    EXPECT_EQ(StateValue(port::gfx::RenderState::Clipping), 0u);
    // A second 2D section in a row leaves the valid transforms alone.
    renderer_->End2d();
    device_.ClearRecord();
    ASSERT_TRUE(renderer_->Begin2d());
    EXPECT_EQ(device_.Count("SetTransform"), 0u);
    End2dFrame();
}

TEST_F(RendererTest, Begin2dResetsTheDefaultEffectAndIgnoresSetEffect) {
    auto effect = renderer_->GetDefault2dEffect();
    // Each setter moves a value away from what Begin2d restores, for example blend mode 2 back to
    // 0 and cull mode 3 back to 1; otherwise the checks would pass without a reset.
    effect->SetBlendMode(2);
    effect->SetTextureFilter(0);
    effect->SetWrapU(1);
    effect->SetDepthTest(true);
    effect->SetCullMode(3);
    // Called to clear the dirty flag, so its result is dropped.
    effect->IsDirty();
    Begin2dFrame();
    EXPECT_EQ(renderer_->GetEffect(), effect);
    EXPECT_EQ(effect->GetBlendMode(), 0);
    EXPECT_EQ(effect->GetAlphaTestRef(), 1);
    EXPECT_EQ(effect->GetTextureFilter(), 1);
    EXPECT_EQ(effect->GetWrapU(), 0);
    EXPECT_FALSE(effect->GetDepthTest());
    EXPECT_EQ(effect->GetCullMode(), 1);
    // Inside a 2D section the new effect is not taken up; the default one stays current.
    renderer_->SetEffect(TEffect::Create());
    EXPECT_EQ(renderer_->GetEffect(), effect);
    renderer_->End2d();
    // Already holding the reset values, the next reset leaves the effect clean.
    effect->IsDirty();
    ASSERT_TRUE(renderer_->Begin2d());
    // A reset marks the effect dirty only when it changes a value, and here all of them already
    // match.
    EXPECT_FALSE(effect->PeekDirty());
    End2dFrame();
}

TEST_F(RendererTest, OptionsPassedOnAndAnswered) {
    EXPECT_EQ(renderer_->GetOption("gfxnull"), TString("0"));
    EXPECT_EQ(renderer_->GetOption("texture_rectangle"), TString());
    log_.Reset();
    renderer_->SetOption("failure", "out of luck");
    EXPECT_EQ(log_.Messages(), std::vector<std::string>{"DirectX Failure: out of luck"});
    // With the device taken away the same option answers "1" instead of "0". TearDown copes with
    // this, as DetachRenderer just sets the null device again.
    impl_->SetDevice(nullptr);
    EXPECT_EQ(renderer_->GetOption("gfxnull"), TString("1"));
}

}  // namespace
}  // namespace KS50::test

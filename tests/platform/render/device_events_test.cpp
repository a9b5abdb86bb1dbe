// Device loss and reset: the asset loader is paused once per loss and resumed at the reset,
// and frames begin again once the reset is complete.
#include "core/assets/loader.h"
#include "tests/platform/render/renderer_fixture.h"

namespace KS50::test {
namespace {

class DeviceEventsTest : public RendererTest {
protected:
    void SetUp() override {
        RendererTest::SetUp();
        TLoaderPause hooks;
        hooks.pause = [this] {
            ++pauses_;
            return pauseTakesLock_;
        };
        hooks.resume = [this] { ++resumes_; };
        impl_->SetLoaderPause(hooks);
    }
    int pauses_ = 0, resumes_ = 0;
    bool pauseTakesLock_ = true;
};

TEST_F(DeviceEventsTest, LoaderPausedOncePerLossAndResumedAtTheReset) {
    struct Case {
        const char* name;
        std::vector<int> events;
        bool lockTaken;
        int pauses, resumes;
        bool held;
    } cases[] = {
        {"loss", {kDeviceLost}, true, 1, 0, true},
        {"second loss", {kDeviceLost, kDeviceLost}, true, 1, 0, true},
        {"loss then reset", {kDeviceLost, kDeviceReset, kDeviceResetDone}, true, 1, 1, false},
        {"reset without loss", {kDeviceReset, kDeviceResetDone}, true, 0, 0, false},
        {"lock not taken", {kDeviceLost, kDeviceReset}, false, 1, 0, false},
        {"two losses with a reset between",
         {kDeviceLost, kDeviceReset, kDeviceResetDone, kDeviceLost},
         true,
         2,
         1,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();  // resumes a loader the previous case left held
        SetUp();
        pauses_ = resumes_ = 0;
        pauseTakesLock_ = c.lockTaken;
        for (int e : c.events) {
            impl_->HandleDeviceEvent(e);
        }
        EXPECT_EQ(pauses_, c.pauses);
        EXPECT_EQ(resumes_, c.resumes);
        EXPECT_EQ(impl_->IsLoaderHeld(), c.held);
    }
}

TEST_F(DeviceEventsTest, ShutdownResumesAHeldLoader) {
    impl_->HandleDeviceEvent(kDeviceLost);
    TRenderer::DestroyInstance();
    EXPECT_EQ(resumes_, 1);
}

TEST_F(DeviceEventsTest, FramesBeginAgainOnceTheResetIsComplete) {
    device_.lost = true;
    EXPECT_FALSE(renderer_->LockAndBeginDraw());
    impl_->HandleDeviceEvent(kDeviceLost);
    device_.lost = false;  // the device was reset
    EXPECT_FALSE(renderer_->LockAndBeginDraw());
    impl_->HandleDeviceEvent(kDeviceReset);
    EXPECT_FALSE(renderer_->LockAndBeginDraw());
    impl_->HandleDeviceEvent(kDeviceResetDone);
    ASSERT_TRUE(renderer_->LockAndBeginDraw());
    renderer_->EndDraw();
}

TEST_F(DeviceEventsTest, LostDeviceCommitsAndDrawsNothing) {
    Begin2dFrame();
    device_.failures["BeginScene"] = port::gfx::Result::DeviceLost;
    End2dFrame();
    EXPECT_FALSE(renderer_->LockAndBeginDraw());
    // Even a caller that draws regardless reaches no device.
    device_.ClearRecord();
    impl_->DrawVertices(kPrimTriangleFan, nullptr);
    TVertex2d quad[4] = {};
    TVertexSet set(quad, 4);
    impl_->DrawVertices(kPrimTriangleFan, &set);
    EXPECT_TRUE(device_.calls.empty());
}

TEST_F(DeviceEventsTest, NormalisationCubeLivesFromResetToLoss) {
    EXPECT_FALSE(impl_->HasNormalizationCube());
    impl_->HandleDeviceEvent(kDeviceResetDone);  // not after a reset: nothing
    EXPECT_FALSE(impl_->HasNormalizationCube());
    impl_->HandleDeviceEvent(kDeviceReset);
    impl_->HandleDeviceEvent(kDeviceResetDone);
    EXPECT_TRUE(impl_->HasNormalizationCube());
    impl_->HandleDeviceEvent(kDeviceLost);
    EXPECT_FALSE(impl_->HasNormalizationCube());
}

// The default pause works on the asset loader itself.
TEST_F(RendererTest, LossPausesTheAssetLoaderUntilTheReset) {
    auto loader = std::make_unique<TLoader>();
    ASSERT_EQ(TLoader::Get(), loader.get());
    impl_->HandleDeviceEvent(kDeviceLost);
    EXPECT_FALSE(loader->IsDeviceReady());
    EXPECT_EQ(loader->GetWorkLock().GetHoldCount(), 1);
    impl_->HandleDeviceEvent(kDeviceLost);
    EXPECT_EQ(loader->GetWorkLock().GetHoldCount(), 1);
    impl_->HandleDeviceEvent(kDeviceReset);
    EXPECT_TRUE(loader->IsDeviceReady());
    EXPECT_EQ(loader->GetWorkLock().GetHolderCount(), 0);
    loader.reset();
}

TEST(DeviceEventsFirstResetTest, AScreenWithoutASizeRestoresNoViewport) {
    // The device's first reset comes before the display-mode code sizes the screen; restoring
    // an empty viewport there was refused by the device and logged as an error.
    port::gfx::test::RecordingDevice device;
    TRenderer::SetImplFactory(&TGfxRendererImpl::Create);
    TRenderer::Instance();
    TGfxRendererImpl* impl = TGfxRendererImpl::Get();
    impl->SetDevice(&device);
    impl->HandleDeviceEvent(kDeviceReset);
    impl->HandleDeviceEvent(kDeviceResetDone);
    EXPECT_EQ(device.Count("SetViewport"), 0u);
    impl->SetScreenSize(640, 480);
    device.ClearRecord();
    impl->HandleDeviceEvent(kDeviceReset);
    EXPECT_EQ(device.Count("SetViewport"), 1u);
    DetachRenderer();
}

}  // namespace
}  // namespace KS50::test

// The debug overlay drawn at the end of a frame, and the resource statistics query.
#include "core/debug/memory_stats.h"
#include "core/render/frame_stats.h"
#include "core/text/text_graphic.h"
#include "tests/core/time/fake_time.h"
#include "tests/platform/render/renderer_fixture.h"

namespace KS50::test {
namespace {

using DebugOverlayTest = RendererTest;

// Runs whole frames on a recording device and checks what the debug overlay adds to them: extra
// draws, a text graphic, and timing and memory figures. The frame tests fix the clock first, let
// EndDraw do the overlay's work, then read the recorded calls or the renderer's data. Draws adds
// up both user-pointer draw calls, so a count taken with the overlay off is the baseline for later
// ones. The last test leaves frames aside and follows the resource query through device loss.
size_t Draws(const port::gfx::test::RecordingDevice& device) {
    return device.Count("DrawPrimitiveUP") + device.Count("DrawIndexedPrimitiveUP");
}

TEST_F(DebugOverlayTest, FramesFeedTheStatisticsFromTheApplicationTimer) {
    TFakeAppTime clock(10000);
    SetLastThrashSummaryTime(0);
    for (int i = 0; i < 60; ++i) {
        ASSERT_TRUE(renderer_->LockAndBeginDraw());
        renderer_->EndDraw();
        clock.Advance(20);
    }
    const TRendererData& data = *renderer_->GetData();
    // The clock moves after each EndDraw, so 60 frames span 59 steps of 20 ms: 60000 / 1180 is
    // about 50.85, not the 50 that 60 steps would give.
    EXPECT_FLOAT_EQ(data.framesPerSecond, 60000.0f / (59 * 20));
    EXPECT_EQ(data.lastFrameMs, 20);
    EXPECT_EQ(data.overlayGraphic, nullptr);  // never drawn while off
}

TEST_F(DebugOverlayTest, OverlayDrawsOnTopAndTogglingTwiceKeepsItsGraphic) {
    TFakeAppTime clock(1000);
    ASSERT_TRUE(renderer_->LockAndBeginDraw());
    renderer_->EndDraw();
    const size_t plain = Draws(device_);

    renderer_->ToggleDebugOverlay();
    // Without this the first frame's draws would be counted in again and the comparison with the
    // plain frame would prove nothing.
    device_.ClearRecord();
    ASSERT_TRUE(renderer_->LockAndBeginDraw());
    renderer_->EndDraw();
    EXPECT_GT(Draws(device_), plain);  // the background and the text
    TTextGraphic* graphic = renderer_->GetData()->overlayGraphic;
    ASSERT_NE(graphic, nullptr);
    EXPECT_NE(std::string(graphic->GetText().CStr()).find("Kelpstone Version 5.0.11.0"),
              std::string::npos);
    EXPECT_FALSE(renderer_->IsIn2d());

    // The overlay is on here, so three toggles go off, on, off.
    renderer_->ToggleDebugOverlay();
    renderer_->ToggleDebugOverlay();
    renderer_->ToggleDebugOverlay();  // off
    EXPECT_FALSE(renderer_->GetData()->overlay);
    device_.ClearRecord();
    ASSERT_TRUE(renderer_->LockAndBeginDraw());
    renderer_->EndDraw();
    EXPECT_EQ(Draws(device_), plain);
    // The same pointer shows that switching off keeps the graphic for the next time instead of
    // destroying it.
    EXPECT_EQ(renderer_->GetData()->overlayGraphic, graphic);
}

TEST_F(DebugOverlayTest, MemoryFiguresComeFromTheDevicesTextureAccounting) {
    TFakeAppTime clock(1000);
    std::shared_ptr<port::gfx::Texture> held;
    ASSERT_EQ(device_.CreateTexture(64, 64, 1, 0, port::gfx::Format::A8R8G8B8,
                                    port::gfx::Pool::Managed, held),
              port::gfx::Result::Ok);
    // Read while held keeps the texture alive. 64 x 64 pixels of 4 bytes make at least 16384
    // bytes, shown as whole kilobytes by an integer division.
    const uint64_t bytes = device_.GetTextureMemoryStats().systemBytes;
    ASSERT_GE(bytes, 64u * 64u * 4u);
    renderer_->ToggleDebugOverlay();
    ASSERT_TRUE(renderer_->LockAndBeginDraw());
    renderer_->EndDraw();
    const std::string text = renderer_->GetData()->overlayGraphic->GetText().CStr();
    EXPECT_NE(text.find("Mem: " + std::to_string(bytes / 1024) + "kB"), std::string::npos) << text;
    EXPECT_GE(GetPeakMemoryBytes(), bytes);
}

TEST_F(DebugOverlayTest, OverlayInsideAnOpenSectionLeavesItOpen) {
    TFakeAppTime clock(1000);
    renderer_->ToggleDebugOverlay();
    Begin2dFrame();
    renderer_->EndDraw();
    // EndDraw draws the overlay while the caller's 2D section is open, so it may close only a
    // section it opened itself; the caller still owes the End2d.
    EXPECT_TRUE(renderer_->IsIn2d());
    renderer_->End2d();
}

TEST_F(DebugOverlayTest, ResourceQueryOpensOnlyWithADeviceAndLogsItsFigures) {
    EXPECT_TRUE(impl_->CreateResourceQuery(true));
    log_.Reset();
    impl_->ReadResourceStats();
    EXPECT_TRUE(log_.Contains("This frame:"));
    // The rest of the text follows on lines of its own.
    std::ifstream file(GetLogPath().CStr());
    const std::string written((std::istreambuf_iterator<char>(file)),
                              std::istreambuf_iterator<char>());
    EXPECT_NE(written.find("\nPersistent data:\nNumber of objects in video memory   "),
              std::string::npos);

    impl_->HandleDeviceEvent(kDeviceLost);  // the query goes with the device
    EXPECT_FALSE(impl_->HasResourceQuery());
    log_.Reset();
    // With the query gone this returns without logging, which is why the log is emptied just
    // before.
    impl_->ReadResourceStats();
    EXPECT_TRUE(log_.Messages().empty());

    impl_->SetDevice(nullptr);
    EXPECT_FALSE(impl_->CreateResourceQuery(true));
    EXPECT_TRUE(
        log_.Contains("Error creating D3DQUERYTYPE_RESOURCEMANAGER query: This requires "
                      "that you're running the debug DX libs."));
}

}  // namespace
}  // namespace KS50::test

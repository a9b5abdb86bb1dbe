// The recording device stands in for the real one in tests of code that drives a device; it
// must keep what it was given and fail where it was told to.
#include <gtest/gtest.h>

#include "tests/port/gfx/recording_device.h"

namespace port::gfx::test {
namespace {

TEST(RecordingDevice, RecordsStatesAndDrawsAndActsOutFailures) {
    RecordingDevice device;
    device.SetRenderState(RenderState::AlphaBlendEnable, 1);
    device.SetRenderState(RenderState::SrcBlend, value::BlendSrcAlpha);
    device.SetFVF(fvf::Xyz | fvf::Diffuse | fvf::Tex1);
    const float vertices[18] = {};
    device.DrawPrimitiveUP(PrimitiveType::TriangleList, 1, vertices, 24);
    device.DrawPrimitiveUP(PrimitiveType::TriangleList, 0, vertices, 24);
    EXPECT_EQ(device.CountState("SetRenderState", uint32_t(RenderState::SrcBlend)), 1u);
    EXPECT_EQ(device.Count("DrawPrimitiveUP"), 2u);
    ASSERT_EQ(device.draws.size(), 1u);  // the empty draw is called but draws nothing
    EXPECT_EQ(device.draws[0].vertices.size(), 72u);
    uint32_t v = 0;
    device.GetRenderState(RenderState::AlphaBlendEnable, v);
    EXPECT_EQ(v, 1u);

    device.failures["BeginScene"] = Result::DeviceLost;
    EXPECT_EQ(device.BeginScene(), Result::DeviceLost);
    device.supportedFormats = {{usage::RenderTarget, Format::A8R8G8B8}};
    EXPECT_TRUE(
        device.CheckDeviceFormat(usage::RenderTarget, ResourceType::Texture, Format::A8R8G8B8));
    EXPECT_FALSE(device.CheckDeviceFormat(0, ResourceType::Texture, Format::A8R8G8B8));
}

}  // namespace
}  // namespace port::gfx::test

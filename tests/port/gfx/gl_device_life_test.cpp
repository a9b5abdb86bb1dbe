// Device life: capabilities, lost and reset, textures filled on other threads, memory counts,
// and the leak check's view of the rasterizer's thread data.
#include <link.h>

#include <cstring>
#include <future>
#include <thread>

#include "tests/port/gfx/gl_fixture.h"

namespace port::gfx::test {
namespace {

using namespace value;

// The leak check at exit reads every thread's thread-local blocks. The software rasterizer's
// compiler (LLVM) must keep its own in the static block that every thread gets at its start,
// not in one that glibc allocates later: the leak check misreads those when they start 16
// bytes into a page, and its tracer dies. A thread that never ran LLVM's code shows where its
// block lives: a static block is there already, a later one is not. Only the sanitized build,
// which runs the leak check and loads Mesa's LLVM at start, has this test.
#if defined(KS50_MESA_LLVM)
TEST_F(GlDeviceTest, TheRasterizersCompilerKeepsItsThreadDataWhereTheLeakCheckReadsIt) {
    struct TFound {
        bool loaded = false;
        bool allocated = false;
    };
    TFound found;
    std::thread([&found] {
        dl_iterate_phdr(
            [](dl_phdr_info* info, size_t, void* data) {
                auto* result = static_cast<TFound*>(data);
                if (info->dlpi_tls_modid != 0 && info->dlpi_name != nullptr &&
                    std::strstr(info->dlpi_name, KS50_MESA_LLVM) != nullptr) {
                    result->loaded = true;
                    result->allocated = info->dlpi_tls_data != nullptr;
                }
                return 0;
            },
            &found);
    }).join();
    ASSERT_TRUE(found.loaded) << KS50_MESA_LLVM << " is not loaded";
    EXPECT_TRUE(found.allocated);
}
#endif

TEST_F(GlDeviceTest, CapabilitiesPassTheDeviceAcceptanceTests) {
    const Caps& caps = device_->GetCaps();
    EXPECT_TRUE(caps.alphaCmpCaps & cmpcaps::GreaterEqual);
    EXPECT_TRUE(caps.caps2 & caps2::DynamicTextures);
    EXPECT_GE(caps.pixelShaderVersion, PixelShaderVersion(1, 4));
    EXPECT_GE(caps.vertexShaderVersion, VertexShaderVersion(1, 1));
    EXPECT_FALSE(caps.textureCaps & (texcaps::Pow2 | texcaps::SquareOnly));
    EXPECT_GT(caps.maxPrimitiveCount, 0u);
    for (uint32_t u :
         {usage::QueryPostPixelShaderBlending, usage::QueryWrapAndMip, usage::RenderTarget, 0u}) {
        EXPECT_TRUE(device_->CheckDeviceFormat(u, ResourceType::Texture, Format::A8R8G8B8)) << u;
    }
    EXPECT_TRUE(device_->CheckDeviceFormat(0, ResourceType::Texture, Format::X8R8G8B8));
    EXPECT_FALSE(device_->CheckDeviceFormat(0, ResourceType::Texture, Format(23)));
    EXPECT_EQ(device_->GetBackBufferFormat(), Format::X8R8G8B8);
    EXPECT_FALSE(device_->GetAdapterDescription().empty());
}

TEST_F(GlDeviceTest, LostDeviceIsResetOnceItsDefaultPoolTexturesAreGone) {
    auto texture = MakeTexture(2, 2, std::vector<uint32_t>(4, Argb(255, 0, 200, 0)));
    std::shared_ptr<Texture> target;
    ASSERT_EQ(device_->CreateTexture(8, 8, 1, usage::RenderTarget, Format::A8R8G8B8, Pool::Default,
                                     target),
              Result::Ok);
    Begin2d();
    device_->SetTexture(0, texture);
    DrawQuad(0, 0, 4, 4, 0xFFFFFFFF);
    device_->EndScene();
    ASSERT_EQ(ReadBack()[kWidth + 1] & 0xFFFFFF, 0x00C800u);

    device_->SimulateDeviceLoss();
    EXPECT_EQ(device_->TestCooperativeLevel(), Result::DeviceNotReset);
    EXPECT_EQ(device_->BeginScene(), Result::DeviceLost);
    EXPECT_EQ(device_->Present(nullptr), Result::DeviceLost);
    EXPECT_EQ(DrawQuad(0, 0, 4, 4, 0xFFFFFFFF), Result::Ok);  // accepted, nothing drawn

    PresentParameters params = device_->GetPresentParameters();
    EXPECT_EQ(device_->Reset(params), Result::InvalidCall);  // the render target still lives
    target.reset();
    ASSERT_EQ(device_->Reset(params), Result::Ok);
    EXPECT_EQ(device_->TestCooperativeLevel(), Result::Ok);
    uint32_t cull = 0;
    device_->GetRenderState(RenderState::CullMode, cull);
    EXPECT_EQ(cull, CullCcw);  // states are back to their defaults
    EXPECT_EQ(device_->GetTexture(0), nullptr);
    EXPECT_EQ(device_->GetTextureMemoryStats().residentBytes, 0u);

    // The managed texture survives: its pixels go up again at the next draw.
    device_->Clear(0, nullptr, clear::Target, 0, 1.0f, 0);
    Begin2d();
    device_->SetTexture(0, texture);
    DrawQuad(0, 0, 4, 4, 0xFFFFFFFF);
    device_->EndScene();
    EXPECT_EQ(ReadBack()[kWidth + 1] & 0xFFFFFF, 0x00C800u);
    EXPECT_EQ(device_->GetTextureMemoryStats().residentBytes, 16u);
    EXPECT_EQ(device_->Present(nullptr), Result::Ok);
}

// Draws `texture` over the top-left 4 x 4 pixels and returns the colour there.
uint32_t DrawAndRead(Device& device, const std::shared_ptr<Texture>& texture,
                     const std::function<std::vector<uint32_t>()>& readBack, uint32_t width) {
    EXPECT_EQ(device.BeginScene(), Result::Ok);
    device.SetTexture(0, texture);
    const Vertex2 quad[4] = {{0, 0, 0.1f, 0xFFFFFFFF, 0, 0},
                             {4, 0, 0.1f, 0xFFFFFFFF, 1, 0},
                             {4, 4, 0.1f, 0xFFFFFFFF, 1, 1},
                             {0, 4, 0.1f, 0xFFFFFFFF, 0, 1}};
    device.DrawPrimitiveUP(PrimitiveType::TriangleFan, 2, quad, sizeof(Vertex2));
    device.EndScene();
    return readBack()[width + 1] & 0xFFFFFF;
}

TEST_F(GlDeviceTest, TexturesFilledOnAnotherThreadUploadAtTheNextDraw) {
    Begin2d();
    device_->EndScene();
    auto read = [this] { return ReadBack(); };
    auto fillOnThread = [this](std::shared_ptr<Texture>& texture, uint32_t color) {
        std::thread loader([&] {
            if (!texture) {
                ASSERT_EQ(
                    device_->CreateTexture(4, 4, 1, 0, Format::A8R8G8B8, Pool::Managed, texture),
                    Result::Ok);
            }
            Fill(*texture, std::vector<uint32_t>(16, color));
        });
        loader.join();
    };
    std::shared_ptr<Texture> texture;
    fillOnThread(texture, Argb(255, 255, 0, 0));
    EXPECT_EQ(DrawAndRead(*device_, texture, read, kWidth), 0xFF0000u);
    fillOnThread(texture, Argb(255, 0, 255, 0));
    EXPECT_EQ(DrawAndRead(*device_, texture, read, kWidth), 0x00FF00u);

    // While another thread holds the texture locked, draws keep the last upload and do not
    // wait; the unlock brings the new pixels at the next draw.
    std::promise<void> locked, release;
    std::thread writer([&] {
        LockedRect rect;
        ASSERT_EQ(texture->LockRect(0, rect, nullptr, 0), Result::Ok);
        for (int i = 0; i < 16; ++i)
            rect.bits[(i / 4) * rect.pitch + i % 4] = Argb(255, 0, 0, 255);
        locked.set_value();
        release.get_future().wait();
        texture->UnlockRect(0);
    });
    locked.get_future().wait();
    EXPECT_EQ(DrawAndRead(*device_, texture, read, kWidth), 0x00FF00u);
    release.set_value();
    writer.join();
    EXPECT_EQ(DrawAndRead(*device_, texture, read, kWidth), 0x0000FFu);
    EXPECT_EQ(device_->OffThreadGlCalls(), 0u);
}

TEST_F(GlDeviceTest, TextureBytesAreCountedInSystemAndVideoMemory) {
    const TextureMemoryStats before = device_->GetTextureMemoryStats();
    std::shared_ptr<Texture> texture = MakeTexture(8, 4, std::vector<uint32_t>(32, 0xFFFFFFFF));
    TextureMemoryStats s = device_->GetTextureMemoryStats();
    EXPECT_EQ(s.textures, before.textures + 1);
    EXPECT_EQ(s.systemBytes, before.systemBytes + 8 * 4 * 4);
    EXPECT_EQ(s.residentBytes, before.residentBytes);  // nothing uploaded before a draw

    const uint64_t available = device_->GetAvailableTextureMem();
    Begin2d();
    device_->SetTexture(0, texture);
    DrawQuad(0, 0, 8, 4, 0xFFFFFFFF);
    device_->EndScene();
    EXPECT_EQ(device_->GetTextureMemoryStats().residentBytes, before.residentBytes + 128);
    EXPECT_EQ(device_->GetAvailableTextureMem(), available - 128);

    device_->SetTexture(0, nullptr);
    texture.reset();
    device_->Present(nullptr);  // names of dead textures are deleted on the render thread
    s = device_->GetTextureMemoryStats();
    EXPECT_EQ(s.textures, before.textures);
    EXPECT_EQ(s.systemBytes, before.systemBytes);
    EXPECT_EQ(s.residentBytes, before.residentBytes);

    // A render target that does not fit the simulated video memory is refused.
    device_->SetVideoMemoryBudget(1024);
    std::shared_ptr<Texture> target;
    EXPECT_EQ(device_->CreateTexture(32, 32, 1, usage::RenderTarget, Format::A8R8G8B8,
                                     Pool::Default, target),
              Result::OutOfVideoMemory);
    EXPECT_EQ(target, nullptr);
}

TEST_F(GlDeviceTest, MultisampledBackBufferSmoothsEdges) {
    if (device_->GetCaps().maxMultiSampleCount < 4)
        GTEST_SKIP() << "the driver offers no 4-sample buffers";
    for (uint32_t samples : {0u, 4u}) {
        SCOPED_TRACE(samples);
        PresentParameters params = device_->GetPresentParameters();
        params.multiSampleCount = samples;
        ASSERT_EQ(device_->Reset(params), Result::Ok);
        EXPECT_EQ(device_->GetPresentParameters().multiSampleCount, samples);
        device_->Clear(0, nullptr, clear::Target, 0, 1.0f, 0);
        Begin2d();
        const uint32_t white = 0xFFFFFFFF;
        const Vertex2 triangle[3] = {
            {0, 0, 0.1f, white, 0, 0}, {40, 0, 0.1f, white, 0, 0}, {0, 13, 0.1f, white, 0, 0}};
        device_->DrawPrimitiveUP(PrimitiveType::TriangleList, 1, triangle, sizeof(Vertex2));
        device_->EndScene();
        int partial = 0;
        for (uint32_t p : ReadBack()) {
            const uint32_t r = ChannelR(p);
            partial += r != 0 && r != 255;
        }
        EXPECT_EQ(partial > 0, samples > 1);
        EXPECT_EQ(device_->Present(nullptr), Result::Ok);
    }
}

TEST_F(GlDeviceTest, HardwareCursorGoesToTheWindowLayersHandler) {
    auto image = MakeTexture(2, 2, {1, 2, 3, 4});
    std::vector<uint32_t> got;
    int hotX = -1, hotY = -1, x = -1, y = -1;
    CursorHandler handler;
    handler.setImage = [&](uint32_t w, uint32_t h, const uint32_t* pixels, int hx, int hy) {
        got.assign(pixels, pixels + w * h);
        hotX = hx;
        hotY = hy;
    };
    handler.setPosition = [&](int px, int py) {
        x = px;
        y = py;
    };
    device_->SetCursorHandler(handler);
    ASSERT_EQ(device_->SetCursorProperties(1, 0, *image), Result::Ok);
    device_->SetCursorPosition(10, 20, 0);
    EXPECT_EQ(got, (std::vector<uint32_t>{1, 2, 3, 4}));
    EXPECT_EQ(hotX, 1);
    EXPECT_EQ(hotY, 0);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 20);
}

}  // namespace
}  // namespace port::gfx::test

// Sprites drawn through DrawSprite reach a recording device in few calls.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <thread>

#include "core/assets/asset_manager.h"
#include "core/render/surface_texture.h"
#include "core/render/texture_tracker.h"
#include "core/settings/settings.h"
#include "port/sanitizers.h"
#include "tests/platform/render/renderer_fixture.h"

// The sanitizer runtime's allocation hooks: every heap block the test build hands out, from
// malloc (text buffers) and from operator new alike, passes them. The runtime refuses a pair
// without a free hook, so one that does nothing goes with the counting one.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*,
                                                                            std::size_t),
                                                         void (*freeHook)(const volatile void*))
    __attribute__((weak));

namespace KS50::test {
namespace {

// Counts the heap allocations the counting thread makes while counting is on. Installed once
// for the whole program; other threads and other tests only pass through it.
struct TAllocationCounter {
    static inline std::atomic<std::thread::id> counting{};
    static inline std::atomic<long> count{0};
    static void OnMalloc(const volatile void*, std::size_t) {
        if (counting.load(std::memory_order_relaxed) == std::this_thread::get_id())
            count.fetch_add(1, std::memory_order_relaxed);
    }
    static void OnFree(const volatile void*) {}
    static bool Install() {
        static const bool installed = __sanitizer_install_malloc_and_free_hooks &&
                                      __sanitizer_install_malloc_and_free_hooks(&OnMalloc, &OnFree);
        return installed;
    }
};

class SpriteBatchingTest : public RendererTest {
protected:
    void TearDown() override {
        SetTextureDataFactory(nullptr);
        RendererTest::TearDown();
    }
    TAssetManager manager_;
};

TEST_F(SpriteBatchingTest, SpritesOfOneTextureAreOneDeviceDraw) {
    auto sprite = TTexture::CreateEmpty(32, 32, true, kEmptyManaged);
    auto other = TTexture::CreateEmpty(32, 32, true, kEmptyManaged);
    ASSERT_TRUE(sprite && other);
    TSettings::Set("virtualvram", "54525952");
    Begin2dFrame();
    device_.ClearRecord();
    for (int i = 0; i < 1000; ++i) {
        sprite->DrawSprite(float(i % 1000), float(i % 700), 0.5f, 1.0f, 0.0f, 0);
    }
    other->DrawSprite(10, 10, 1.0f, 1.0f, 0.0f, 0);  // another texture: the batch goes first
    sprite->DrawSprite(20, 20, 1.0f, 1.0f, 0.0f, 0);
    End2dFrame();
    EXPECT_EQ(device_.Count("DrawPrimitiveUP"), 3u);
    // The tracker saw both textures once each: 32 x 32 x 4 bytes apiece.
    EXPECT_EQ(TTextureTracker::Instance()->GetThrash(), 2 * 32 * 32 * 4);
    TSettings::Set("virtualvram", "");
}

// Once the first frame has sized the draw cache, a frame of sprites allocates nothing: not per
// sprite (vertex sets, texture look-ups, settings keys), not per flush (the texture tracker).
TEST_F(SpriteBatchingTest, SpriteFramesAllocateNothingOnceWarm) {
#if !KS50_ASAN
    GTEST_SKIP() << "counts allocations through the sanitizer runtime's hooks: needs the "
                    "sanitized build (scripts/test)";
#endif
    ASSERT_TRUE(TAllocationCounter::Install()) << "the sanitizer runtime refused the hooks";
    auto sprite = TTexture::CreateEmpty(32, 32, true, kEmptyManaged);
    auto other = TTexture::CreateEmpty(16, 16, true, kEmptyManaged);
    ASSERT_TRUE(sprite && other);
    auto frame = [&] {
        Begin2dFrame();
        for (int i = 0; i < 2000; ++i) {
            // Every hundredth sprite another texture: the batch is flushed there.
            auto& texture = i % 100 == 99 ? other : sprite;
            texture->DrawSprite(float(i % 1000), float(i % 700), 1.0f, 1.0f, 0.0f, 0);
        }
        sprite->DrawSprite(500, 300, 0.5f, 2.0f, 0.5f, 0);  // scaled and turned
        End2dFrame();
    };
    device_.recording = false;
    for (int warm = 0; warm < 3; ++warm)
        frame();
    TAllocationCounter::count = 0;
    TAllocationCounter::counting = std::this_thread::get_id();
    for (int i = 0; i < 5; ++i)
        frame();
    TAllocationCounter::counting = std::thread::id();
    device_.recording = true;
    EXPECT_EQ(TAllocationCounter::count.load(), 0);
    EXPECT_GE(device_.GetStats().drawCalls, 5u * 20);  // the frames did draw
}

// The culling setting is read once per process, so each value is tried in a child process: it
// exits with the number of triangles that reached the device for a quad wholly left of the clip
// rectangle and one that only touches it.
TEST_F(SpriteBatchingTest, SoftwareCullingSkipsQuadsOutsideTheClip) {
    auto sprite = TTexture::CreateEmpty(32, 32, true, kEmptyManaged);
    auto drawsWith = [&](const char* culling) {
        TSettings::Set("softwaretextureculling", culling);
        renderer_->PushClipRect(TRect(100, 100, 200, 200));
        Begin2dFrame();
        device_.ClearRecord();
        sprite->DrawSprite(40, 150, 1.0f, 1.0f, 0.0f, 0);        // wholly left of the clip
        sprite->DrawSprite(100 - 16, 150, 1.0f, 1.0f, 0.0f, 0);  // touches it: drawn
        End2dFrame();
        int triangles = 0;
        for (const auto& draw : device_.draws) {
            triangles += int(draw.primitiveCount);
        }
        std::exit(triangles);
    };
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(drawsWith("1"), ::testing::ExitedWithCode(2), "");
    EXPECT_EXIT(drawsWith("0"), ::testing::ExitedWithCode(4), "");
}

}  // namespace
}  // namespace KS50::test

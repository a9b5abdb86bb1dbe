// Textures: image decoding through the framework's glue against the same decode calling the
// libraries directly (2048 x 2048 PNG and JPEG), and 10,000 alpha-blended 32 x 32 sprites from
// one texture per frame at 1024 x 768 on the OpenGL device through DrawSprite (the renderer
// batches them in its draw cache). Frames are finished on the GPU before the clock stops;
// device draw calls per frame are reported.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <jpeglib.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/assets/asset_manager.h"
#include "core/files/file_index.h"
#include "core/image/image_files.h"
#include "core/render/renderer.h"
#include "core/render/surface_texture.h"
#include "platform/renderer_impl.h"
#include "platform/texture_device.h"
#include "port/gfx/gl/gl_device.h"
#include "port/gfx/gl/sdl_gl_context.h"
#include "bench/scenes.h"

namespace {

using namespace KS50;

// Sets the memory each decode handles: 2048 * 2048 pixels at 4 bytes is 16,777,216 bytes, in rows
// of 8192.
constexpr int kImageSide = 2048;
constexpr int kSprites = 10000;
// Used here only to keep positions inside the screen; the texture itself comes from
// MakeSoftSprite, so a change here does not resize it.
constexpr int kSprite = 32;
constexpr int kScreenWidth = 1024, kScreenHeight = 768;

// A folder with the two test images, made once for the whole run.
struct TImages {
    std::string folder;
    // Plain paths for fopen in the direct decoders; the glue reaches the same two files by their
    // "user:" names.
    std::string png, jpeg;
    TImages() {
        // A writable array, because mkdtemp replaces the X characters in place.
        char pattern[] = "/tmp/ks50_bench_textures_XXXXXX";
        folder = mkdtemp(pattern);
        TFileSystemRoots roots;
        roots.working = folder.c_str();
        roots.user = folder.c_str();
        SetFileSystemRoots(roots);
        std::vector<std::uint32_t> pixels(std::size_t(kImageSide) * kImageSide);
        // A fixed seed gives the same pixels, and so the same decoding work, on every run.
        std::uint32_t seed = 1;
        for (int y = 0; y < kImageSide; ++y) {
            for (int x = 0; x < kImageSide; ++x) {
                seed = seed * 1103515245 + 12345;
                // Takes bits 16 to 19 of the seed, a value from 0 to 15. The first pixel has seed
                // 1103527590, which gives 6.
                const std::uint32_t noise = (seed >> 16) & 0x0F;
                // The top byte keeps only the low eight bits of x ^ y, as the unsigned shift drops
                // the rest: x = 300, y = 0 leaves 44.
                pixels[std::size_t(y) * kImageSide + x] =
                    std::uint32_t(x / 8 + noise) | std::uint32_t(y / 8) << 8 |
                    std::uint32_t((x + y) / 16) << 16 | std::uint32_t(x ^ y) << 24;
            }
        }
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(pixels.data());
        SavePngImage("user:big.png", kImageSide, kImageSide, kImageSide * 4, bytes);
        SaveJpegImage("user:big.jpg", 0.9f, kImageSide, kImageSide, kImageSide * 4, bytes);
        png = folder + "/big.png";
        jpeg = folder + "/big.jpg";
    }
    ~TImages() { std::filesystem::remove_all(folder); }
};

// The static is built on the first call, so each benchmark calls this before its loop to keep
// encoding out of the timing. The folder is removed when the static is destroyed at normal program
// exit.
TImages& Images() {
    static TImages images;
    return images;
}

void BM_DecodePngGlue(benchmark::State& state) {
    // Called for its effects alone: it writes the files and sets the root behind "user:".
    Images();
    for (auto _ : state) {
        std::uint8_t* pixels = nullptr;
        int width = 0, height = 0;
        bool alpha = false;
        if (!LoadPngImage("user:big.png", &pixels, &width, &height, &alpha)) {
            state.SkipWithError("PNG decode failed");
            return;
        }
        // Freed in every pass, so the buffer's release is part of the measured time.
        FreePngPixels(pixels);
    }
}

// The same transforms straight through libpng on a stdio file.
void BM_DecodePngDirect(benchmark::State& state) {
    const std::string path = Images().png;
    for (auto _ : state) {
        FILE* file = std::fopen(path.c_str(), "rb");
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        // libpng reports an error by jumping back here, so the jump point is set before the first
        // read call.
        if (setjmp(png_jmpbuf(png))) {
            state.SkipWithError("PNG decode failed");
            return;
        }
        png_init_io(png, file);
        png_read_info(png, info);
        // The transforms have to be requested after png_read_info and before png_read_update_info.
        // A colour image then comes out as 8-bit blue, green, red and a fourth byte, which is the
        // file's alpha or 0xFF where it has none.
        png_set_strip_16(png);
        png_set_expand(png);
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
        png_set_bgr(png);
        png_read_update_info(png, info);
        const png_uint_32 width = png_get_image_width(png, info);
        const png_uint_32 height = png_get_image_height(png, info);
        std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4);
        // png_read_image wants a pointer for each row up front. They point into the one pixel
        // block, so at width 2048 row 1 starts at byte 8192.
        std::vector<png_bytep> rows(height);
        for (png_uint_32 y = 0; y < height; ++y) {
            rows[y] = pixels.data() + std::size_t(y) * width * 4;
        }
        png_read_image(png, rows.data());
        png_read_end(png, nullptr);
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        // Makes the result count as used, so the compiler cannot discard the work that produced
        // it.
        benchmark::DoNotOptimize(pixels.data());
    }
}

void BM_DecodeJpegGlue(benchmark::State& state) {
    Images();
    for (auto _ : state) {
        std::uint8_t* pixels = nullptr;
        int width = 0, height = 0;
        if (!LoadJpegImage("user:big.jpg", &pixels, &width, &height)) {
            state.SkipWithError("JPEG decode failed");
            return;
        }
        FreeJpegPixels(pixels);
    }
}

void BM_DecodeJpegDirect(benchmark::State& state) {
    const std::string path = Images().jpeg;
    for (auto _ : state) {
        FILE* file = std::fopen(path.c_str(), "rb");
        jpeg_decompress_struct info;
        jpeg_error_mgr errors;
        // The error handler has to be in place before jpeg_create_decompress, which may already
        // report through it.
        info.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&info);
        jpeg_stdio_src(&info, file);
        jpeg_read_header(&info, TRUE);
        // Set between the two calls around it: jpeg_read_header fills in a default colour space,
        // and jpeg_start_decompress fixes the choice. This libjpeg-turbo format has four bytes per
        // pixel, the last one unused.
        info.out_color_space = JCS_EXT_BGRX;
        jpeg_start_decompress(&info);
        std::vector<std::uint8_t> pixels(std::size_t(info.output_width) * info.output_height * 4);
        // jpeg_read_scanlines advances output_scanline itself, which both ends the loop and moves
        // the row pointer on.
        while (info.output_scanline < info.output_height) {
            JSAMPROW row =
                pixels.data() + std::size_t(info.output_scanline) * info.output_width * 4;
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        std::fclose(file);
        benchmark::DoNotOptimize(pixels.data());
    }
}

// A renderer over the OpenGL device with one sprite texture.
struct TSpriteScene {
    std::unique_ptr<port::gfx::gl::SdlGlContext> context;
    std::unique_ptr<port::gfx::gl::GlDevice> device;
    std::unique_ptr<TAssetManager> manager;
    std::shared_ptr<TTexture> sprite;
    TRenderer* renderer = nullptr;
    void (*finish)() = nullptr;
    // Flat x, y pairs: sprite i is at indices 2i and 2i + 1.
    std::vector<float> positions;
    std::string error;

    // On failure returns false and leaves the reason in error, which the benchmark passes to
    // SkipWithError.
    bool Open() {
        // The final 0 keeps a driver already chosen in the environment. It must be set before the
        // window is created.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        context = port::gfx::gl::SdlGlContext::CreateHidden(kScreenWidth, kScreenHeight, error);
        if (!context) {
            return false;
        }
        port::gfx::PresentParameters params;
        params.backBufferWidth = kScreenWidth;
        params.backBufferHeight = kScreenHeight;
        if (port::gfx::gl::GlDevice::Create(*context, params, device, error) !=
            port::gfx::Result::Ok) {
            return false;
        }
        finish = reinterpret_cast<void (*)()>(context->GetProcAddress("glFinish"));
        manager = std::make_unique<TAssetManager>();
        // The factory is registered before Instance is called, and the device is attached before
        // any drawing.
        TRenderer::SetImplFactory(&TGfxRendererImpl::Create);
        renderer = TRenderer::Instance();
        TGfxRendererImpl::Get()->SetDevice(device.get());
        TGfxRendererImpl::Get()->SetScreenSize(kScreenWidth, kScreenHeight);
        // These strings repeat kScreenWidth and kScreenHeight and must be changed along with them.
        renderer->SetOption("width", "1024");
        renderer->SetOption("height", "768");
        renderer->PushViewport(TRect(0, 0, kScreenWidth, kScreenHeight));
        renderer->PushClipRect(TRect(0, 0, kScreenWidth, kScreenHeight));
        PublishTextureDevice(device.get(), false, false);
        InstallDeviceTextureData();
        sprite = bench::MakeSoftSprite();
        if (!sprite) {
            error = "no sprite texture";
            return false;
        }
        std::uint32_t seed = 12345;
        for (int i = 0; i < kSprites; ++i) {
            seed = seed * 1103515245 + 12345;
            // The remainder is 0 to 991, so x runs from 16 to 1007, and y likewise from 16 to 751.
            // The first step gives seed 3554416254; shifted by 8 it leaves 406, so x is 422.
            positions.push_back(float((seed >> 8) % (kScreenWidth - kSprite)) + 16.0f);
            seed = seed * 1103515245 + 12345;
            positions.push_back(float((seed >> 8) % (kScreenHeight - kSprite)) + 16.0f);
        }
        return true;
    }

    // Releases users before what they use: the sprite goes while renderer and device still exist,
    // the global hooks are cleared before the device is destroyed, and the context it was created
    // on goes last.
    ~TSpriteScene() {
        sprite.reset();
        TRenderer::DestroyInstance();
        TRenderer::SetImplFactory(nullptr);
        manager.reset();
        WithdrawTextureDevice();
        SetTextureDataFactory(nullptr);
        device.reset();
        context.reset();
    }
};

void BM_SpritesThroughDrawSprite(benchmark::State& state) {
    TSpriteScene scene;
    if (!scene.Open()) {
        state.SkipWithError(scene.error.c_str());
        return;
    }
    std::uint64_t draws = 0, frames = 0;
    for (auto _ : state) {
        // Cleared for each frame, so the count read at the end belongs to this frame alone.
        scene.device->ResetStats();
        scene.renderer->LockAndBeginDraw();
        scene.renderer->Begin2d();
        for (int i = 0; i < kSprites; ++i) {
            scene.sprite->DrawSprite(scene.positions[i * 2], scene.positions[i * 2 + 1], 1.0f, 1.0f,
                                     0.0f, 0);
        }
        scene.renderer->End2d();
        scene.renderer->EndDraw();
        scene.device->Present(nullptr);
        // glFinish blocks until the GPU has completed the submitted commands, which puts their
        // cost inside this iteration.
        scene.finish();
        draws += scene.device->GetStats().drawCalls;
        ++frames;
    }
    // The fallback to 1 avoids dividing by zero if no frame ran.
    state.counters["draw_calls_per_frame"] = double(draws) / double(frames ? frames : 1);
}

BENCHMARK(BM_DecodePngGlue)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodePngDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeJpegGlue)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeJpegDirect)->Unit(benchmark::kMillisecond);
// Wall-clock time is used because waiting in glFinish need not show up as CPU time of this thread.
BENCHMARK(BM_SpritesThroughDrawSprite)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

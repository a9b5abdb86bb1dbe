// Asset figures: 1,000 64 x 64 PNG textures loaded by the loader thread while the main thread
// draws frames offscreen on the OpenGL device at 60 Hz, against decoding the same files in a plain
// loop (frame times are reported); registry look-ups among 10,000 registered names (a hit, a miss
// and LoadAsset of a registered name); DoFile of a 1,000-line script with its compiled code
// held against compiling it every time; the loader thread started and stopped.
// Run: build/release/bench/bench_assets
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/loader_times.h"
#include "core/assets/asset_manager.h"
#include "core/files/file_index.h"
#include "core/image/image_files.h"
#include "core/render/renderer.h"
#include "core/render/surface_texture.h"
#include "core/script/script.h"
#include "core/script/script_code.h"
#include "platform/renderer_impl.h"
#include "platform/texture_device.h"
#include "port/gfx/gl/gl_device.h"
#include "port/gfx/gl/sdl_gl_context.h"

namespace {

using namespace KS50;
using TClock = std::chrono::steady_clock;

constexpr int kTextures = 1000;
constexpr int kTextureSide = 64;
constexpr int kRegistered = 10000;
constexpr int kScriptLines = 1000;
constexpr int kScreenWidth = 1024, kScreenHeight = 768;
// Sprites drawn each frame while the textures load, from the textures already loaded.
constexpr int kSpritesPerFrame = 200;
// Frames come at 60 Hz, as on a display with vertical sync.
constexpr std::chrono::microseconds kFramePeriod(16667);

double Milliseconds(TClock::duration span) {
    return std::chrono::duration<double, std::milli>(span).count();
}

// The files of the run, made once: the PNG images and the script.
struct TFiles {
    std::string folder;
    std::vector<std::string> images;
    TFiles() {
        char pattern[] = "/tmp/ks50_bench_assets_XXXXXX";
        folder = mkdtemp(pattern);
        TFileSystemRoots roots;
        roots.working = folder.c_str();
        roots.user = folder.c_str();
        SetFileSystemRoots(roots);
        std::vector<std::uint32_t> pixels(std::size_t(kTextureSide) * kTextureSide);
        for (int i = 0; i < kTextures; ++i) {
            for (int p = 0; p < kTextureSide * kTextureSide; ++p) {
                pixels[std::size_t(p)] = std::uint32_t(p * 2654435761u + i) | 0xFF000000u;
            }
            char name[64];
            std::snprintf(name, sizeof(name), "user:tile%04d.png", i);
            SavePngImage(name, kTextureSide, kTextureSide, kTextureSide * 4,
                         reinterpret_cast<const std::uint8_t*>(pixels.data()));
            images.push_back(name);
        }
        std::string script = "local t = {}\n";
        for (int line = 1; line < kScriptLines; ++line) {
            script += "t[" + std::to_string(line) + "] = function(a) return a * " +
                      std::to_string(line) + " + 1 end\n";
        }
        std::FILE* file = std::fopen((folder + "/long.lua").c_str(), "wb");
        std::fwrite(script.data(), 1, script.size(), file);
        std::fclose(file);
        ClearFileIndex();
    }
    ~TFiles() { std::filesystem::remove_all(folder); }
};

TFiles& Files() {
    static TFiles files;
    return files;
}

// A renderer over the OpenGL device, with the asset manager and its loader.
struct TScene {
    std::unique_ptr<port::gfx::gl::SdlGlContext> context;
    std::unique_ptr<port::gfx::gl::GlDevice> device;
    std::unique_ptr<TAssetManager> manager;
    TRenderer* renderer = nullptr;
    void (*finish)() = nullptr;
    std::string error;

    bool Open() {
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
        manager->FlushReleaseList();  // starts the loader, as start-up does
        TRenderer::SetImplFactory(&TGfxRendererImpl::Create);
        renderer = TRenderer::Instance();
        TGfxRendererImpl::Get()->SetDevice(device.get());
        TGfxRendererImpl::Get()->SetScreenSize(kScreenWidth, kScreenHeight);
        renderer->SetOption("width", "1024");
        renderer->SetOption("height", "768");
        renderer->PushViewport(TRect(0, 0, kScreenWidth, kScreenHeight));
        renderer->PushClipRect(TRect(0, 0, kScreenWidth, kScreenHeight));
        PublishTextureDevice(device.get(), false, false);
        InstallDeviceTextureData();
        loaderThread = ks50_bench::LoaderThreadId();
        return true;
    }

    long loaderThread = 0;

    ~TScene() {
        TRenderer::DestroyInstance();
        TRenderer::SetImplFactory(nullptr);
        if (manager) {
            manager->StopLoader();
        }
        manager.reset();
        WithdrawTextureDevice();
        SetTextureDataFactory(nullptr);
        device.reset();
        context.reset();
    }

    // One frame: the loaded textures among the first sprites drawn, then presented and
    // finished on the GPU. Also what a frame's update does for the assets.
    // Returns how long the frame held the renderer's lock, in milliseconds.
    double DrawFrame(const std::vector<std::shared_ptr<TTexture>>& textures) {
        manager->FlushReleaseList();
        const TClock::time_point start = TClock::now();
        renderer->LockAndBeginDraw();
        renderer->Begin2d();
        int drawn = 0;
        for (const auto& texture : textures) {
            if (drawn == kSpritesPerFrame) {
                break;
            }
            if (texture->GetLoadState() == kAssetLoaded) {
                texture->DrawSprite(float(32 + (drawn % 30) * 32), float(32 + (drawn / 30) * 32),
                                    1.0f, 1.0f, 0.0f, 0);
                ++drawn;
            }
        }
        renderer->End2d();
        renderer->EndDraw();
        const double locked = Milliseconds(TClock::now() - start);
        device->Present(nullptr);
        finish();
        return locked;
    }
};

double PlainLoopMilliseconds() {
    const TClock::time_point start = TClock::now();
    for (const std::string& name : Files().images) {
        std::uint8_t* pixels = nullptr;
        int width = 0, height = 0;
        bool alpha = false;
        if (LoadPngImage(name.c_str(), &pixels, &width, &height, &alpha)) {
            FreePngPixels(pixels);
        }
    }
    return Milliseconds(TClock::now() - start);
}

void BM_PngDecodePlainLoop(benchmark::State& state) {
    Files();
    for (auto _ : state) {
        state.SetIterationTime(PlainLoopMilliseconds() / 1000.0);
    }
    state.SetItemsProcessed(state.iterations() * kTextures);
}

// With the argument 0 the main thread draws nothing and only empties the release list every
// millisecond: the loader's own cost, apart from sharing the renderer with the frames.
void BM_PngTexturesThroughLoader(benchmark::State& state) {
    const bool drawing = state.range(0) != 0;
    Files();
    TScene scene;
    if (!scene.Open()) {
        state.SkipWithError(scene.error.c_str());
        return;
    }
    double plain = 0.0, loaded = 0.0, frames = 0.0, frameTotal = 0.0, frameLongest = 0.0,
           lockedTotal = 0.0, loaderRun = 0.0, loaderQueued = 0.0;
    for (auto _ : state) {
        plain += PlainLoopMilliseconds();
        std::vector<std::shared_ptr<TTexture>> textures;
        textures.reserve(kTextures);
        const ks50_bench::TThreadTimes before = ks50_bench::ReadThreadTimes(scene.loaderThread);
        const TClock::time_point start = TClock::now();
        for (const std::string& name : Files().images) {
            textures.push_back(
                AssetCastToTexture(scene.manager->LoadAsset(name.c_str(), false, true)));
        }
        for (;;) {
            if (drawing) {
                const TClock::time_point frameStart = TClock::now();
                lockedTotal += scene.DrawFrame(textures);
                const double frame = Milliseconds(TClock::now() - frameStart);
                std::this_thread::sleep_until(frameStart + kFramePeriod);
                frames += 1.0;
                frameTotal += frame;
                frameLongest = std::max(frameLongest, frame);
            } else {
                scene.manager->FlushReleaseList();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            if (std::all_of(textures.begin(), textures.end(), [](const auto& texture) {
                    return texture && texture->GetLoadState() != kAssetNotLoaded;
                })) {
                break;
            }
        }
        const double elapsed = Milliseconds(TClock::now() - start);
        const ks50_bench::TThreadTimes after = ks50_bench::ReadThreadTimes(scene.loaderThread);
        loaderRun += after.runMs - before.runMs;
        loaderQueued += after.queuedMs - before.queuedMs;
        loaded += elapsed;
        state.SetIterationTime(elapsed / 1000.0);
        textures.clear();
        scene.manager->FlushReleaseList();
    }
    const double iterations = double(state.iterations());
    state.counters["plain_loop_ms"] = plain / iterations;
    state.counters["ratio_to_plain_loop"] = loaded / plain;
    // Where the loader's time went: running, waiting for a CPU, and the rest asleep (waiting
    // for work or for a lock).
    state.counters["loader_run_ms"] = loaderRun / iterations;
    state.counters["loader_cpu_wait_ms"] = loaderQueued / iterations;
    state.counters["loader_asleep_ms"] = (loaded - loaderRun - loaderQueued) / iterations;
    if (drawing) {
        state.counters["frames"] = frames / iterations;
        state.counters["frame_ms_mean"] = frameTotal / std::max(frames, 1.0);
        state.counters["frame_ms_max"] = frameLongest;
        state.counters["frame_locked_ms_mean"] = lockedTotal / std::max(frames, 1.0);
    }
    state.SetItemsProcessed(state.iterations() * kTextures);
}

// A registry of 10,000 names laid out like a game's assets.
struct TRegistry {
    TAssetManager manager;
    std::vector<std::shared_ptr<TAsset>> assets;
    std::vector<TString> names, missing;
    TRegistry() {
        for (int i = 0; i < kRegistered; ++i) {
            char name[96];
            std::snprintf(name, sizeof(name), "scenes/level%02d/images/object_%05d.png?alpha",
                          i % 40, i);
            assets.push_back(std::make_shared<TAsset>());
            manager.RegisterAsset(name, assets.back(), true);
            names.push_back(name);
            std::snprintf(name, sizeof(name), "scenes/level%02d/images/object_%05d.jpg", i % 40, i);
            missing.push_back(name);
        }
    }
};

// Looks up the names in a scattered order, one per iteration.
template <class LookUp>
void RunLookUps(benchmark::State& state, const std::vector<TString>& names, LookUp lookUp) {
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(lookUp(names[i]));
        i = (i + 7919) % names.size();
    }
}

void BM_FindAssetHit(benchmark::State& state) {
    TRegistry registry;
    RunLookUps(state, registry.names,
               [&](const TString& name) { return registry.manager.FindAsset(name); });
}

void BM_FindAssetMiss(benchmark::State& state) {
    TRegistry registry;
    RunLookUps(state, registry.missing,
               [&](const TString& name) { return registry.manager.FindAsset(name); });
}

void BM_LoadAssetRegistered(benchmark::State& state) {
    TRegistry registry;
    RunLookUps(state, registry.names,
               [&](const TString& name) { return registry.manager.LoadAsset(name, false, true); });
}

void BM_DoFileCodeHeld(benchmark::State& state) {
    Files();
    TAssetManager manager;
    TScript script;
    std::shared_ptr<TScriptCode> code = LoadScriptCode("user:long.lua", TString(), nullptr);
    if (!code) {
        state.SkipWithError("the script does not compile");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(script.DoFile("user:long.lua"));
    }
}

void BM_DoFileCompiledEachTime(benchmark::State& state) {
    Files();
    TAssetManager manager;
    TScript script;
    for (auto _ : state) {
        benchmark::DoNotOptimize(script.DoFile("user:long.lua"));
    }
}

// Starting the loader thread and stopping it again, as start-up and exit do: exit waits for
// the thread to end.
void BM_LoaderStartAndStop(benchmark::State& state) {
    for (auto _ : state) {
        TAssetManager manager;
        manager.FlushReleaseList();
        manager.StopLoader();
    }
}

BENCHMARK(BM_PngDecodePlainLoop)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_PngTexturesThroughLoader)
    ->ArgName("drawing")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
BENCHMARK(BM_LoaderStartAndStop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindAssetHit);
BENCHMARK(BM_FindAssetMiss);
BENCHMARK(BM_LoadAssetRegistered);
BENCHMARK(BM_DoFileCodeHeld)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DoFileCompiledEachTime)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

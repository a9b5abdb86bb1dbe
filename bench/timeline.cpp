// Presentation timeline figures: one frame of a 20-track timeline (5 keys on each of the seven
// channels, looping over 4 s at 60 Hz) advanced and drawn, its entities drawing nothing, so
// the row is the timeline's own cost (target: under 30 us per frame); beside it a plain loop
// that evaluates the same keys with the same interpolation into arrays. The drawn pair puts
// the same 20 tracks on 32 x 32 sprites of the OpenGL device in an offscreen window, beside
// the same sprites drawn bare at the same places: the difference of the CPU columns (this
// thread's time; the software rasterizer's threads are left out) is what the timeline adds to
// the drawing.
// Run: SDL_VIDEODRIVER=offscreen build/release/bench/bench_timeline
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "bench/bench_renderer.h"
#include "bench/scenes.h"
#include "core/render/texture.h"
#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "game/model/ent_texture.h"
#include "game/model/frame_time.h"
#include "game/model/sp_timeline.h"

namespace {

constexpr int kTracks = 20;
constexpr int kKeys = 5;
constexpr float kLength = 4;
constexpr float kFrameSeconds = 1.0f / 60.0f;
constexpr int kWidth = 1024, kHeight = 768;

// Key k of channel c of track i: times spread over the length, values that differ per track.
float KeyTime(int k) {
    return kLength * static_cast<float>(k) / (kKeys - 1);
}
float KeyValue(int i, int c, int k) {
    const float base[sp_track::kChannelCount] = {512, 384, 1, 1, 0, 0, 1};
    const float swing[sp_track::kChannelCount] = {300, 200, 0.5f, 0.5f, 1, 1, 0.5f};
    return base[c] + swing[c] * std::sin(static_cast<float>(i * 7 + c * 3 + k));
}

// The description as a data script leaves it: every track shown over the whole length.
std::string Description() {
    std::string lua = "d = {";
    for (int i = 0; i < kTracks; ++i) {
        lua += "{show = {{0, " + std::to_string(kLength) + "}}, params = {";
        for (int k = 0; k < kKeys; ++k) {
            lua += "{t = " + std::to_string(KeyTime(k));
            for (int c = 0; c < sp_track::kChannelCount; ++c) {
                lua += std::string(", ") + sp_track::kChannelNames[c] + " = " +
                       std::to_string(KeyValue(i, c, k));
            }
            lua += "},";
        }
        lua += "}},";
    }
    return lua + "}";
}

// A loaded looping timeline whose tracks draw through entities of the given kind.
template <typename Entity>
std::unique_ptr<sp_timeline> MakeTimeline(KS50::TScript& script,
                                          const std::shared_ptr<KS50::TTexture>& picture) {
    script.DoLuaString(Description().c_str());
    auto timeline = std::make_unique<sp_timeline>();
    timeline->load(*script.GetGlobalTable("d"));
    timeline->looping = true;
    for (const std::unique_ptr<sp_track>& track : timeline->tracks) {
        auto entity = std::make_unique<Entity>();
        if constexpr (std::is_same_v<Entity, ent_texture>) {
            entity->texture_set(picture);
        }
        track->entity = std::move(entity);
    }
    return timeline;
}

void BM_TimelineFrame(benchmark::State& state) {
    KS50::TScript script;
    std::unique_ptr<sp_timeline> timeline = MakeTimeline<ent_2d>(script, nullptr);
    game_frame_time_set(kFrameSeconds);
    for (auto _ : state) {
        timeline->update();
        timeline->draw();
    }
    if (timeline->finished || !timeline->tracks[0]->active) {
        state.SkipWithError("the looping timeline stopped");
    }
    game_frame_time_set(0);
}
BENCHMARK(BM_TimelineFrame)->Unit(benchmark::kMicrosecond);

// The same keys in flat arrays, each channel searched from its last segment and blended as
// the linear and spin interpolators do.
struct PlainChannel {
    float times[kKeys];
    float values[kKeys];
    int current = 0;
};

float PlainEval(PlainChannel& ch, float t, bool spin) {
    while (ch.current > 0 && t < ch.times[ch.current]) {
        --ch.current;
    }
    while (ch.current + 1 < kKeys && t >= ch.times[ch.current + 1]) {
        ++ch.current;
    }
    const int k = ch.current;
    if (k + 1 == kKeys) {
        return spin ? 0 : ch.values[k];
    }
    const float f = (t - ch.times[k]) / (ch.times[k + 1] - ch.times[k]);
    return spin ? f * ch.values[k] * 6.2831855f : (1 - f) * ch.values[k] + f * ch.values[k + 1];
}

void BM_PlainInterpolation(benchmark::State& state) {
    std::vector<PlainChannel> channels(kTracks * sp_track::kChannelCount);
    for (int i = 0; i < kTracks; ++i) {
        for (int c = 0; c < sp_track::kChannelCount; ++c) {
            for (int k = 0; k < kKeys; ++k) {
                channels[i * sp_track::kChannelCount + c].times[k] = KeyTime(k);
                channels[i * sp_track::kChannelCount + c].values[k] = KeyValue(i, c, k);
            }
        }
    }
    std::vector<float> out(channels.size());
    float t = 0;
    for (auto _ : state) {
        t += kFrameSeconds;
        if (t > kLength) {
            t = std::fmod(t, kLength);
        }
        for (size_t n = 0; n < channels.size(); ++n) {
            out[n] = PlainEval(channels[n], t, n % sp_track::kChannelCount == sp_track::kSpin);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainInterpolation)->Unit(benchmark::kMicrosecond);

// The OpenGL device with the soft sprite, and a frame around the drawing.
struct DrawnScene {
    ks50_bench::TBenchRenderer bench;
    std::shared_ptr<KS50::TTexture> sprite;
    std::string error;

    bool Open() {
        if (!bench.Open(kWidth, kHeight, error)) {
            return false;
        }
        KS50::PublishTextureDevice(bench.device.get(), false, false);
        sprite = bench::MakeSoftSprite();
        if (!sprite) {
            error = "no sprite texture";
            return false;
        }
        return true;
    }
    template <typename Draw>
    void Frame(Draw draw) {
        bench.renderer->LockAndBeginDraw();
        bench.device->Clear(0, nullptr, port::gfx::clear::Target, 0xFF000000, 1.0f, 0);
        bench.renderer->Begin2d();
        draw();
        bench.renderer->End2d();
        bench.renderer->EndDraw();
        bench.device->Present(nullptr);
    }
    ~DrawnScene() { sprite.reset(); }
};

void BM_TimelineDrawn(benchmark::State& state) {
    DrawnScene scene;
    if (!scene.Open()) {
        state.SkipWithError(scene.error.c_str());
        return;
    }
    KS50::TScript script;
    std::unique_ptr<sp_timeline> timeline = MakeTimeline<ent_texture>(script, scene.sprite);
    game_frame_time_set(kFrameSeconds);
    for (auto _ : state) {
        scene.Frame([&] {
            timeline->update();
            timeline->draw();
        });
    }
    game_frame_time_set(0);
    timeline.reset();
}
BENCHMARK(BM_TimelineDrawn)->Unit(benchmark::kMicrosecond);

// The same sprites at the places, scales, turns and alphas of the timeline's first frame.
void BM_BareDrawn(benchmark::State& state) {
    DrawnScene scene;
    if (!scene.Open()) {
        state.SkipWithError(scene.error.c_str());
        return;
    }
    std::vector<KS50::TDrawParams> sprites;
    for (int i = 0; i < kTracks; ++i) {
        KS50::TDrawParams params(KS50::TVec2(KeyValue(i, 0, 0), KeyValue(i, 1, 0)),
                                 KeyValue(i, 6, 0), 1.0f, 0);
        params.transform.Scale(KeyValue(i, 2, 0), KeyValue(i, 3, 0));
        params.transform.Rotate(KeyValue(i, 4, 0));
        sprites.push_back(params);
    }
    for (auto _ : state) {
        scene.Frame([&] {
            for (const KS50::TDrawParams& params : sprites) {
                scene.sprite->Draw(params);
            }
        });
    }
}
BENCHMARK(BM_BareDrawn)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

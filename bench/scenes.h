// What several benchmarks draw: the soft round sprite and the text paragraph, so that their
// figures (and the peer programs in bench/peers) stay comparable.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "core/render/surface_texture.h"
#include "core/render/texture.h"

namespace bench {

constexpr int kSpriteSide = 32;

// A 32 x 32 managed texture whose alpha falls off from the centre, in one colour (RGB); null
// when it cannot be made.
inline std::shared_ptr<KS50::TTexture> MakeSoftSprite(std::uint32_t rgb = 0x80C0FF) {
    auto sprite = KS50::TTexture::CreateEmpty(kSpriteSide, kSpriteSide, true, KS50::kEmptyManaged);
    std::uint32_t* bits = nullptr;
    int pitch = 0;
    if (!sprite || !sprite->Lock(&bits, &pitch, KS50::kLockReadWrite))
        return nullptr;
    for (int y = 0; y < kSpriteSide; ++y) {
        for (int x = 0; x < kSpriteSide; ++x) {
            const int dx = x - 16, dy = y - 16;
            const int a = std::max(0, 255 - (dx * dx + dy * dy));
            bits[y * pitch + x] = (std::uint32_t(a) << 24) | rgb;
        }
    }
    sprite->Unlock();
    return sprite;
}

// The benchmark paragraph (with bold and slanted words), repeated to `length` characters.
inline std::string Paragraph(std::size_t length) {
    const std::string words =
        "The quick brown fox jumps over the lazy dog while <b>bold</b> and <i>slanted</i> "
        "words, numbers like 1,234.56 and punctuation (!?;:) keep the glyph mix honest. ";
    std::string text;
    while (text.size() < length)
        text += words;
    text.resize(length);
    return text;
}

// The centres of `count` sprites of kSpriteSide in a width x height screen, x then y for each,
// from a Park-Miller sequence, exact in the doubles that a Lua peer computes with; the
// top-left corners land on whole pixels.
inline std::vector<float> SpritePositions(int count, int width, int height) {
    std::vector<float> positions;
    std::uint64_t seed = 12345;
    auto next = [&seed] { return seed = seed * 16807 % 2147483647; };
    for (int i = 0; i < count; ++i) {
        positions.push_back(float(next() % (width - kSpriteSide)) + kSpriteSide / 2);
        positions.push_back(float(next() % (height - kSpriteSide)) + kSpriteSide / 2);
    }
    return positions;
}

inline double Seconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The three clocks a drawing benchmark reports apart: the wall, this thread's CPU (our own
// work) and the process's CPU (with the software rasterizer's threads). Started when made;
// `Report` sets the milliseconds per frame as counters.
class FrameClocks {
public:
    FrameClocks()
        : wall0_(Seconds(CLOCK_MONOTONIC)),
          thread0_(Seconds(CLOCK_THREAD_CPUTIME_ID)),
          process0_(Seconds(CLOCK_PROCESS_CPUTIME_ID)) {}

    void Report(benchmark::State& state, std::uint64_t frames) const {
        const double n = double(frames ? frames : 1);
        state.counters["wall_ms"] = (Seconds(CLOCK_MONOTONIC) - wall0_) * 1e3 / n;
        state.counters["thread_cpu_ms"] = (Seconds(CLOCK_THREAD_CPUTIME_ID) - thread0_) * 1e3 / n;
        state.counters["process_cpu_ms"] =
            (Seconds(CLOCK_PROCESS_CPUTIME_ID) - process0_) * 1e3 / n;
    }

private:
    double wall0_, thread0_, process0_;
};

// Warms up, then times the benchmark's frames: the frame clocks, device draw calls per frame
// and the submission that the scene measures itself around its draws (its `submitted` and
// `submitted_cpu` seconds, reset after the warm-up) as "submit_ms" and "submit_cpu_ms".
template <class Scene, class Device>
void RunSubmitFrames(benchmark::State& state, Scene& scene, Device& device, int warmUpFrames) {
    for (int i = 0; i < warmUpFrames; ++i)
        scene.Frame();
    scene.submitted = 0;
    scene.submitted_cpu = 0;
    std::uint64_t draws = 0, frames = 0;
    const FrameClocks clocks;
    for (auto _ : state) {
        device.ResetStats();
        scene.Frame();
        draws += device.GetStats().drawCalls;
        ++frames;
    }
    clocks.Report(state, frames);
    const double n = double(frames ? frames : 1);
    state.counters["submit_ms"] = scene.submitted * 1e3 / n;
    state.counters["submit_cpu_ms"] = scene.submitted_cpu * 1e3 / n;
    state.counters["draw_calls"] = double(draws) / n;
}

}  // namespace bench

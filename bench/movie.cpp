// Movies: one 640 x 480 frame of an Ogg Theora clip per iteration, decoded by libogg and
// libtheora alone (the floor), by our reader, by our reader with the conversion to RGB on each
// path, by our movie window into its texture, and by the window with its draw on the OpenGL
// device (the upload of the frame and a finished frame). The conversion by itself on each path
// is measured beside them. The window's step should stay within 1.3 times the decoder alone.
#include <benchmark/benchmark.h>

#include <ogg/ogg.h>
#include <theora/theora.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_renderer.h"
#include "core/files/file_index.h"
#include "core/render/renderer.h"
#include "core/window/movie_decoder.h"
#include "core/window/video_window.h"
#include "core/window/yuv_picture.h"
#include "tests/core/window/theora_clips.h"

namespace {

using namespace KS50;

constexpr int kWidth = 640, kHeight = 480;
constexpr int kFrames = 48;
constexpr char kClipName[] = "bench.ogv";

// A clip with motion and detail, encoded as a player would get it (key frames every 64).
const std::string& Clip() {
    static const std::string clip = [] {
        test::TClipOptions clip;
        clip.width = kWidth;
        clip.height = kHeight;
        clip.frames = kFrames;
        clip.keyframeInterval = 64;
        clip.colour = [](int frame, int x, int y) {
            const std::uint32_t noise =
                (std::uint32_t(x) * 2654435761u ^ std::uint32_t(y) * 40503u) >> 28;
            return test::TYuv{std::uint8_t(16 + ((x + 3 * frame) ^ (y - 2 * frame)) % 200 + noise),
                              std::uint8_t(128 + (x - 320 + frame * 4) / 6),
                              std::uint8_t(128 + (y - 240) / 5)};
        };
        return test::MakeTheoraClip(clip);
    }();
    return clip;
}

// libogg and libtheora over the clip in memory, restarted at its end.
class TPlainDecoder {
public:
    TPlainDecoder() { Start(); }
    ~TPlainDecoder() { Stop(); }

    // One frame; false at the end of the clip.
    bool Next(yuv_buffer* frame) {
        for (;;) {
            ogg_packet packet;
            const int result = ogg_stream_packetout(&stream_, &packet);
            if (result > 0) {
                if (theora_decode_packetin(&state_, &packet) == 0) {
                    theora_decode_YUVout(&state_, frame);
                    return true;
                }
                continue;
            }
            if (result < 0) {
                continue;
            }
            if (!Feed()) {
                return false;
            }
            while (ogg_sync_pageout(&sync_, &page_) > 0) {
                ogg_stream_pagein(&stream_, &page_);
            }
        }
    }

    void Restart() {
        Stop();
        Start();
    }

private:
    bool Feed() {
        const std::string& clip = Clip();
        if (offset_ >= clip.size()) {
            return false;
        }
        const size_t n = std::min<size_t>(TMovieDecoder::kBlockSize, clip.size() - offset_);
        char* buffer = ogg_sync_buffer(&sync_, long(n));
        std::copy(clip.data() + offset_, clip.data() + offset_ + n, buffer);
        ogg_sync_wrote(&sync_, long(n));
        offset_ += n;
        return true;
    }

    void Start() {
        offset_ = 0;
        ogg_sync_init(&sync_);
        theora_info_init(&info_);
        theora_comment_init(&comment_);
        bool haveStream = false;
        int headers = 0;
        while (headers < 3 && Feed()) {
            while (ogg_sync_pageout(&sync_, &page_) > 0) {
                if (!haveStream) {
                    ogg_stream_init(&stream_, ogg_page_serialno(&page_));
                    haveStream = true;
                }
                ogg_stream_pagein(&stream_, &page_);
                ogg_packet packet;
                while (headers < 3 && ogg_stream_packetout(&stream_, &packet) > 0) {
                    theora_decode_header(&info_, &comment_, &packet);
                    ++headers;
                }
            }
        }
        theora_decode_init(&state_, &info_);
    }

    void Stop() {
        theora_clear(&state_);
        theora_comment_clear(&comment_);
        theora_info_clear(&info_);
        ogg_stream_clear(&stream_);
        ogg_sync_clear(&sync_);
    }

    size_t offset_ = 0;
    ogg_sync_state sync_;
    ogg_page page_;
    ogg_stream_state stream_;
    theora_info info_;
    theora_comment comment_;
    theora_state state_;
};

void BM_DecodeWithLibtheoraAlone(benchmark::State& state) {
    TPlainDecoder decoder;
    yuv_buffer frame;
    for (auto _ : state) {
        if (!decoder.Next(&frame)) {
            state.PauseTiming();
            decoder.Restart();
            state.ResumeTiming();
            decoder.Next(&frame);
        }
        benchmark::DoNotOptimize(frame.y);
    }
}
BENCHMARK(BM_DecodeWithLibtheoraAlone)->Unit(benchmark::kMillisecond);

// The next frame, the clip opened again (untimed) when it has ended.
void DecodeLooping(TMovieDecoder& decoder, benchmark::State& state) {
    if (decoder.DecodeFrame().y_stride == 0) {
        state.PauseTiming();
        decoder.Open(kClipName);
        state.ResumeTiming();
        decoder.DecodeFrame();
    }
}

// Our reader alone: the framework's file layer, the same Ogg and Theora calls, no conversion.
void BM_DecodeWithOurReader(benchmark::State& state) {
    RegisterMemoryFile(kClipName, Clip().data(), Clip().size());
    TMovieDecoder decoder;
    decoder.Open(kClipName);
    for (auto _ : state) {
        DecodeLooping(decoder, state);
    }
    decoder.Close();
    ClearFileIndex();
}
BENCHMARK(BM_DecodeWithOurReader)->Unit(benchmark::kMillisecond);

// Our reader and the conversion on each path into plain memory: what the window's step costs
// without its texture.
void BM_ReaderAndConversion(benchmark::State& state) {
    RegisterMemoryFile(kClipName, Clip().data(), Clip().size());
    TMovieDecoder decoder;
    decoder.Open(kClipName);
    std::vector<std::uint32_t> pixels(size_t(kWidth) * kHeight);
    const TYuvPath path = state.range(0) == 0 ? TYuvPath::kScalar : TYuvPath::kVector;
    for (auto _ : state) {
        DecodeLooping(decoder, state);
        TYuvPicture picture;
        decoder.GetPicture(&picture);
        ConvertYuvPicture(picture, pixels.data(), kWidth, path);
    }
    state.SetLabel(path == TYuvPath::kScalar ? "scalar" : "SSE2");
    decoder.Close();
    ClearFileIndex();
}
BENCHMARK(BM_ReaderAndConversion)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The window, on the OpenGL device so that its texture is a device texture.
class TMovieBench {
public:
    bool Open(benchmark::State& state) {
        std::string error;
        if (!gl.Open(kWidth, kHeight, error)) {
            state.SkipWithError(error.c_str());
            return false;
        }
        RegisterMemoryFile(kClipName, Clip().data(), Clip().size());
        window = std::make_unique<TVideoWindow>();
        window->SetSize(kWidth, kHeight);
        window->StartMovie(kClipName, false);
        if (!window->GetFrameTexture()) {
            state.SkipWithError("the movie did not start");
            return false;
        }
        return true;
    }
    ~TMovieBench() {
        window.reset();
        ClearFileIndex();
    }

    // One step; at the end the movie starts again, off the clock.
    void Step(benchmark::State& state) {
        if (!window->OnTaskAnimate()) {
            state.PauseTiming();
            window->StartMovie(kClipName, false);
            state.ResumeTiming();
            window->OnTaskAnimate();
        }
    }

    ks50_bench::TBenchRenderer gl;
    std::unique_ptr<TVideoWindow> window;
};

void BM_WindowStepIntoTexture(benchmark::State& state) {
    TMovieBench bench;
    if (!bench.Open(state)) {
        return;
    }
    for (auto _ : state) {
        bench.Step(state);
    }
}
BENCHMARK(BM_WindowStepIntoTexture)->Unit(benchmark::kMillisecond);

void BM_WindowStepAndDrawOnDevice(benchmark::State& state) {
    TMovieBench bench;
    if (!bench.Open(state)) {
        return;
    }
    TRenderer* renderer = bench.gl.renderer;
    for (auto _ : state) {
        bench.Step(state);
        renderer->LockAndBeginDraw();
        bench.window->DrawTree(0);
        renderer->EndDraw();
        bench.gl.finish();
    }
}
BENCHMARK(BM_WindowStepAndDrawOnDevice)->Unit(benchmark::kMillisecond);

void BM_ConvertFrame(benchmark::State& state) {
    TMovieDecoder decoder;
    RegisterMemoryFile(kClipName, Clip().data(), Clip().size());
    decoder.Open(kClipName);
    decoder.DecodeFrame();
    TYuvPicture picture;
    if (!decoder.GetPicture(&picture)) {
        state.SkipWithError("no frame");
        return;
    }
    std::vector<std::uint32_t> pixels(size_t(kWidth) * kHeight);
    const TYuvPath path = state.range(0) == 0 ? TYuvPath::kScalar : TYuvPath::kVector;
    for (auto _ : state) {
        ConvertYuvPicture(picture, pixels.data(), kWidth, path);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetLabel(path == TYuvPath::kScalar ? "scalar" : "SSE2");
    decoder.Close();
    ClearFileIndex();
}
BENCHMARK(BM_ConvertFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

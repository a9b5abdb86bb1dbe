// Sound figures: the CPU cost of one second of audio with 64 looping voices (the sound thread's
// 30 ms updates with their refills, and the mixer at 44.1 kHz stereo), from in-memory PCM and
// from streamed Ogg Vorbis; and decoding a 60 s stereo file through our source in half-buffer
// reads against vorbisfile's own ov_read loop.
// Run: build/release/bench/bench_sound
#include <benchmark/benchmark.h>
#include <vorbis/vorbisfile.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/assets/asset_manager.h"
#include "core/files/file_index.h"
#include "core/sound/ogg_data_source.h"
#include "core/sound/sound.h"
#include "core/sound/sound_data_source.h"
#include "core/sound/sound_instance.h"
#include "core/sound/sound_instance_data.h"
#include "core/sound/sound_manager.h"
#include "platform/sound_manager_data.h"
#include "port/audio/mixer.h"
#include "tools/vorbis_writer.h"

namespace {

using namespace KS50;

constexpr int kVoices = 64;
constexpr int kRate = 44100;
constexpr int kPeriodFrames = 1024;
constexpr int kUpdateMilliseconds = 30;

// The sound files of the whole run in a temporary "user:" folder, removed at exit.
class TBenchFiles {
public:
    TBenchFiles() {
        char pattern[] = "/tmp/ks50_bench_sound_XXXXXX";
        root_ = mkdtemp(pattern);
        std::filesystem::create_directories(root_ + "/user");
        TFileSystemRoots roots;
        roots.working = root_.c_str();
        roots.user = (root_ + "/user").c_str();
        SetFileSystemRoots(roots);
        RegisterOggDataSourceBuilder();
        // A short effect (decoded at load when "inmemory") and a longer piece to stream.
        Write("effect.ogg",
              vorbis_writer::Encode(vorbis_writer::Tone(1.5, 2, kRate, 440, 0.4), 2, kRate));
        Write("music.ogg",
              vorbis_writer::Encode(vorbis_writer::Tone(20, 2, kRate, 330, 0.4), 2, kRate));
        Write("long.ogg",
              vorbis_writer::Encode(vorbis_writer::Tone(60, 2, kRate, 523, 0.4), 2, kRate));
    }
    ~TBenchFiles() {
        ClearFileIndex();
        std::filesystem::remove_all(root_);
    }
    std::string Path(const std::string& name) const { return root_ + "/user/" + name; }

private:
    void Write(const std::string& name, const std::string& bytes) const {
        std::ofstream(Path(name), std::ios::binary).write(bytes.data(), long(bytes.size()));
    }
    std::string root_;
};

const TBenchFiles& Files() {
    static TBenchFiles files;
    return files;
}

// A manager on a mixer pulled by the benchmark: one iteration is one second of audio.
class TVoiceRun {
public:
    explicit TVoiceRun(const std::string& (*request)(int voice))
        : mixer_(port::audio::Mixer::Create(kRate, kPeriodFrames)),
          manager_(std::make_unique<TAudioSoundManagerData>(mixer_), false),
          out_(size_t(kPeriodFrames) * 2) {
        assets_.FlushReleaseList();
        for (int i = 0; i < kVoices; ++i) {
            std::shared_ptr<TSound> sound = LoadSound(request(i).c_str(), true);
            if (!sound || !(voices_.emplace_back(sound->Play(true, 0.0f)))) {
                std::fprintf(stderr, "bench_sound: cannot play %s\n", request(i).c_str());
                std::exit(1);
            }
            sounds_.push_back(sound);
        }
    }
    ~TVoiceRun() {
        manager_.KillGroup(TSoundManager::kAllGroups);
        voices_.clear();
        sounds_.clear();
        assets_.StopLoader();
    }

    // One second: the sound thread's updates interleaved with the output's periods.
    void OneSecond() {
        int mixedFrames = 0;
        for (int update = 0; update * kUpdateMilliseconds < 1000; ++update) {
            manager_.Update();
            const int until = std::min(kRate, (update + 1) * kRate * kUpdateMilliseconds / 1000);
            while (mixedFrames < until) {
                const int frames = std::min(kPeriodFrames, until - mixedFrames);
                mixer_->Mix(out_.data(), frames);
                mixedFrames += frames;
            }
        }
        benchmark::DoNotOptimize(out_.data());
    }

private:
    TAssetManager assets_;
    std::shared_ptr<port::audio::Mixer> mixer_;
    TSoundManager manager_;
    std::vector<std::shared_ptr<TSound>> sounds_;
    std::vector<std::shared_ptr<TSoundInstance>> voices_;
    std::vector<int16_t> out_;
};

const std::string& InMemoryRequest(int) {
    static const std::string request = "user:effect?inmemory";
    return request;
}

// Requests that differ in their options are different sounds: each voice streams through
// a decoder and an open file of its own.
const std::string& StreamedRequest(int voice) {
    static std::vector<std::string> requests;
    if (requests.empty()) {
        for (int i = 0; i < kVoices; ++i) {
            requests.push_back("user:music?group=" + std::to_string(i + 100));
        }
    }
    return requests[size_t(voice)];
}

void RunVoices(benchmark::State& state, const std::string& (*request)(int)) {
    Files();
    TVoiceRun run(request);
    run.OneSecond();  // past the first fills
    for (auto _ : state) {
        run.OneSecond();
    }
    state.counters["audio_s"] = benchmark::Counter(double(state.iterations()));
    state.counters["voices"] = kVoices;
}

// CPU per second of audio: read "CPU" as the time for one second (target: under 20 ms).
void BM_SixtyFourLoopingVoicesInMemory(benchmark::State& state) {
    RunVoices(state, &InMemoryRequest);
}
BENCHMARK(BM_SixtyFourLoopingVoicesInMemory)->Unit(benchmark::kMillisecond);

// The same with every voice decoding its own stream: the difference is the decode cost.
void BM_SixtyFourLoopingVoicesStreamed(benchmark::State& state) {
    RunVoices(state, &StreamedRequest);
}
BENCHMARK(BM_SixtyFourLoopingVoicesStreamed)->Unit(benchmark::kMillisecond);

// The whole 60 s file through our source, in the half-buffer reads of a refill.
void BM_DecodeThroughSource(benchmark::State& state) {
    Files();
    std::vector<uint8_t> half(TSoundInstanceData::kHalfBytes);
    uint64_t bytes = 0;
    for (auto _ : state) {
        TOggDataSource source;
        if (!source.Open("user:long.ogg", true)) {
            state.SkipWithError("cannot open long.ogg");
            return;
        }
        uint32_t position = 0;
        while (uint32_t n = source.Read(half.data(), position, uint32_t(half.size()))) {
            position += n;
        }
        bytes += position;
    }
    state.SetBytesProcessed(int64_t(bytes));
}
BENCHMARK(BM_DecodeThroughSource)->Unit(benchmark::kMillisecond);

// The same file with vorbisfile's own reader and loop.
void BM_DecodeWithOvRead(benchmark::State& state) {
    const std::string path = Files().Path("long.ogg");
    std::vector<char> buffer(4096);
    uint64_t bytes = 0;
    for (auto _ : state) {
        OggVorbis_File file;
        if (ov_fopen(path.c_str(), &file) != 0) {
            state.SkipWithError("cannot open long.ogg");
            return;
        }
        int section = 0;
        long n = 0;
        while ((n = ov_read(&file, buffer.data(), int(buffer.size()), 0, 2, 1, &section)) != 0) {
            if (n > 0) {
                bytes += uint64_t(n);
            }
        }
        ov_clear(&file);
    }
    state.SetBytesProcessed(int64_t(bytes));
}
BENCHMARK(BM_DecodeWithOvRead)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

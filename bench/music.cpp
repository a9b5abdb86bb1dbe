// Music figures: a streamed 3-minute song to its first buffer (a voice started and its first
// half filled by the sound thread's step), from the song's creation and from a song whose
// sound the loader has opened, beside vorbisfile's own ov_open_callbacks and first ov_read on
// the same file; and 1 MB of script
// text written to an in-memory sink in 10-byte `fh_write`s, beside Lua's table.concat of the
// same pieces.
// Run: build/release/bench/bench_music (targets: under 5 ms and under 20 ms).
#include <benchmark/benchmark.h>
#include <vorbis/vorbisfile.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/assets/asset.h"
#include "core/assets/asset_manager.h"
#include "core/files/file_index.h"
#include "core/sound/ogg_data_source.h"
#include "core/sound/sound.h"
#include "core/sound/sound_manager.h"
#include "core/window/window_manager.h"
#include "core/window/window_script.h"
#include "game/flow/music_song.h"
#include "game/model/file_commands.h"
#include "platform/sound_manager_data.h"
#include "port/audio/mixer.h"
#include "tools/vorbis_writer.h"

namespace {

constexpr int kRate = 44100;
constexpr int kPeriodFrames = 1024;

// The 3-minute stereo song in a temporary "user:" folder, removed at exit.
class TBenchSong {
public:
    TBenchSong() {
        char pattern[] = "/tmp/ks50_bench_music_XXXXXX";
        root_ = mkdtemp(pattern);
        std::filesystem::create_directories(root_ + "/user");
        KS50::TFileSystemRoots roots;
        roots.working = root_.c_str();
        roots.user = (root_ + "/user").c_str();
        KS50::SetFileSystemRoots(roots);
        KS50::RegisterOggDataSourceBuilder();
        const std::string bytes =
            vorbis_writer::Encode(vorbis_writer::Tone(180, 2, kRate, 330, 0.3), 2, kRate, 0.2f);
        std::ofstream(Path(), std::ios::binary).write(bytes.data(), long(bytes.size()));
    }
    ~TBenchSong() {
        KS50::ClearFileIndex();
        std::filesystem::remove_all(root_);
    }
    std::string Path() const { return root_ + "/user/song.ogg"; }

private:
    std::string root_;
};

const TBenchSong& Song() {
    static TBenchSong song;
    return song;
}

// A manager on a mixer the benchmark pulls: its update is the sound thread's step, which
// fills a new voice's first half.
struct TSongRun {
    TSongRun()
        : mixer(port::audio::Mixer::Create(kRate, kPeriodFrames)),
          manager(std::make_unique<KS50::TAudioSoundManagerData>(mixer), false) {
        Song();
        assets.FlushReleaseList();
    }
    ~TSongRun() { assets.StopLoader(); }

    // Each song is in a group of its own, so its sound is opened anew rather than found among
    // the loaded ones.
    std::unique_ptr<music_song> Make() {
        music_song_record record;
        record.name = "user:song.ogg";
        record.time = 10;
        record.group = group++;
        return std::make_unique<music_song>(record);
    }
    bool Loaded(const music_song& song) const {
        return song.sound && song.sound->GetLoadState() != KS50::kAssetNotLoaded;
    }

    KS50::TAssetManager assets;
    std::shared_ptr<port::audio::Mixer> mixer;
    KS50::TSoundManager manager;
    int group = 1000;
};

// From nothing: the song is made (its sound queued for the loader thread), played at once
// (waiting for that load) and its first half filled.
void BM_NewStreamedSongToFirstBuffer(benchmark::State& state) {
    TSongRun run;
    for (auto _ : state) {
        std::unique_ptr<music_song> song = run.Make();
        song->play(true);
        run.manager.Update();
        if (!song->instance) {
            state.SkipWithError("the song did not start");
            break;
        }
        state.PauseTiming();
        song.reset();
        run.manager.Update();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_NewStreamedSongToFirstBuffer)->Unit(benchmark::kMillisecond);

// As the game plays its music: the songs are made when a program is read and played when a
// scene is entered, by which time the loader has opened their sound.
void BM_LoadedStreamedSongToFirstBuffer(benchmark::State& state) {
    TSongRun run;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<music_song> song = run.Make();
        while (!run.Loaded(*song)) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        state.ResumeTiming();
        song->play(true);
        run.manager.Update();
        if (!song->instance) {
            state.SkipWithError("the song did not start");
            break;
        }
        state.PauseTiming();
        song.reset();
        run.manager.Update();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadedStreamedSongToFirstBuffer)->Unit(benchmark::kMillisecond);

size_t ReadFile(void* destination, size_t size, size_t count, void* file) {
    return std::fread(destination, size, count, static_cast<FILE*>(file));
}
int SeekFile(void* file, ogg_int64_t offset, int whence) {
    return std::fseek(static_cast<FILE*>(file), long(offset), whence);
}
int CloseFile(void* file) {
    return std::fclose(static_cast<FILE*>(file));
}
long TellFile(void* file) {
    return std::ftell(static_cast<FILE*>(file));
}

// vorbisfile alone: open the file, read the headers, decode the first block.
void BM_OvOpenAndFirstRead(benchmark::State& state) {
    const std::string path = Song().Path();
    const ov_callbacks callbacks = {&ReadFile, &SeekFile, &CloseFile, &TellFile};
    std::vector<char> buffer(4096);
    for (auto _ : state) {
        FILE* file = std::fopen(path.c_str(), "rb");
        OggVorbis_File vorbis;
        if (file == nullptr || ov_open_callbacks(file, &vorbis, nullptr, 0, callbacks) != 0) {
            state.SkipWithError("cannot open the song");
            break;
        }
        int section = 0;
        benchmark::DoNotOptimize(
            ov_read(&vorbis, buffer.data(), int(buffer.size()), 0, 2, 1, &section));
        ov_clear(&vorbis);
    }
}
BENCHMARK(BM_OvOpenAndFirstRead)->Unit(benchmark::kMillisecond);

constexpr int kPieces = 1024 * 1024 / 10;

// The script commands on the window script, as the game registers them.
struct TScriptRun {
    TScriptRun() {
        windows.SetScript(std::make_unique<KS50::TWindowScript>());
        register_file_commands(*windows.GetScript());
    }
    ~TScriptRun() { file_commands_close_all(); }
    void Run(const std::string& source) { windows.GetScript()->DoLuaString(source.c_str()); }

    KS50::TWindowManager windows;
};

void BM_SinkOfTenByteWrites(benchmark::State& state) {
    TScriptRun run;
    const std::string source = "local h = fh_open('written', '') for i = 1, " +
                               std::to_string(kPieces) +
                               " do fh_write(h, '0123456789') end fh_close(h)";
    for (auto _ : state) {
        run.Run(source);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kPieces * 10);
}
BENCHMARK(BM_SinkOfTenByteWrites)->Unit(benchmark::kMillisecond);

void BM_LuaTableConcat(benchmark::State& state) {
    TScriptRun run;
    const std::string source = "local t = {} for i = 1, " + std::to_string(kPieces) +
                               " do t[i] = '0123456789' end written = table.concat(t)";
    for (auto _ : state) {
        run.Run(source);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kPieces * 10);
}
BENCHMARK(BM_LuaTableConcat)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

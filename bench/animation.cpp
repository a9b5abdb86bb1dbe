// Animation descriptions: reading a 500-frame description with 50 timelines from XML (beside
// TinyXML's parse of the same file alone, the floor the XML reader stands on) and the same
// 500 frames from a ".anm" chunk file; and the questions a player asks of its timelines,
// `GetDuration` and `FindKeyFrame`, over 1,000 timelines of 8 to 30 key frames.
#include <benchmark/benchmark.h>
#include <tinyxml.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/assets/animated_texture.h"
#include "core/assets/animation.h"
#include "core/files/file_index.h"
#include "core/settings/xml_document.h"
#include "tests/core/assets/description_writer.h"

namespace {

using namespace KS50;
using testing_animation::MakeAnm;
using testing_animation::MakeXml;
using testing_animation::SampleFrame;
using testing_animation::TDescriptionHeader;

constexpr int kFrames = 500;
constexpr int kTimelines = 50;
constexpr int kKeyFramesPerTimeline = 12;
constexpr int kLookupTimelines = 1000;
constexpr unsigned kSeed = 23;

// Timelines of named key frames that show frames, pause, run a script and jump back.
std::string Timelines() {
    std::string xml;
    for (int t = 0; t < kTimelines; ++t) {
        xml += "<timeline name=\"t" + std::to_string(t) + "\" frametime=\"80\">";
        for (int k = 0; k < kKeyFramesPerTimeline - 2; ++k) {
            xml += "<keyframe name=\"k" + std::to_string(k) + "\" frame=\"" +
                   std::to_string(1 + (t * 7 + k) % kFrames) + "\"" +
                   (k == 3 ? " time=\"pause\"" : "") + "/>";
        }
        xml += "<keyframe lua=\"step()\"/><keyframe jumpto=\"k1\"/></timeline>";
    }
    return xml;
}

// The two description files, written once into a folder of their own.
struct TDescriptions {
    std::string folder;
    TDescriptions() {
        char pattern[] = "/tmp/ks50_bench_animation_XXXXXX";
        folder = mkdtemp(pattern);
        TFileSystemRoots roots;
        roots.working = folder.c_str();
        roots.user = folder.c_str();
        SetFileSystemRoots(roots);
        std::vector<TAnimatedFrame> frames;
        for (int i = 0; i < kFrames; ++i) {
            frames.push_back(SampleFrame(i));
        }
        Write("big.xml", MakeXml(TDescriptionHeader(), frames, Timelines()));
        Write("big.anm", MakeAnm(2, TDescriptionHeader(), frames));
    }
    ~TDescriptions() { std::filesystem::remove_all(folder); }

    void Write(const char* name, const std::string& bytes) const {
        std::ofstream(folder + "/" + name, std::ios::binary) << bytes;
    }
};

TDescriptions& Descriptions() {
    static TDescriptions descriptions;
    return descriptions;
}

void BM_TinyXmlParseAlone(benchmark::State& state) {
    Descriptions();
    for (auto _ : state) {
        TiXmlDocument document;
        if (!LoadXmlDocument(document, "user:big.xml")) {
            state.SkipWithError("the description does not parse");
        }
        benchmark::DoNotOptimize(document.RootElement());
    }
}
BENCHMARK(BM_TinyXmlParseAlone)->Unit(benchmark::kMillisecond);

void BM_ReadXml(benchmark::State& state) {
    Descriptions();
    auto texture = std::make_shared<TAnimatedTexture>("user:big.xml");
    for (auto _ : state) {
        if (!texture->ReadXml("user:big.xml")) {
            state.SkipWithError("the description was not read");
        }
    }
    state.counters["frames"] = double(texture->GetFrames().size());
    state.counters["timelines"] = double(texture->GetFrameData().animations.size());
}
BENCHMARK(BM_ReadXml)->Unit(benchmark::kMillisecond);

void BM_ReadAnm(benchmark::State& state) {
    Descriptions();
    auto texture = std::make_shared<TAnimatedTexture>("user:big.anm");
    for (auto _ : state) {
        if (!texture->ReadAnm("user:big.anm")) {
            state.SkipWithError("the description was not read");
        }
    }
    state.counters["frames"] = double(texture->GetFrames().size());
}
BENCHMARK(BM_ReadAnm)->Unit(benchmark::kMillisecond);

// Each timeline is asked its duration and for its last key frame by name, the longest search.
void BM_DurationAndFindKeyFrame(benchmark::State& state) {
    std::mt19937 random(kSeed);
    std::uniform_int_distribution<int> length(8, 30);
    std::vector<std::shared_ptr<TKeyFramedAnimation>> timelines;
    std::vector<TString> lastNames;
    for (int t = 0; t < kLookupTimelines; ++t) {
        auto timeline = std::make_shared<TKeyFramedAnimation>(TString("t"), 50);
        const int count = length(random);
        for (int k = 0; k < count; ++k) {
            T2dKeyFrame keyFrame;
            keyFrame.kind = kKeyFrameShow;
            keyFrame.frame = k;
            keyFrame.name = ("key" + std::to_string(k)).c_str();
            timeline->GetKeyFrames().PushBack(keyFrame);
        }
        timeline->ResolveJumps();
        // A name from elsewhere (a script, another file): its own text, not the key frame's.
        lastNames.push_back(TString(timeline->GetKeyFrames().Back().name.CStr()));
        timelines.push_back(timeline);
    }
    for (auto _ : state) {
        float seconds = 0.0f;
        int found = 0;
        for (size_t t = 0; t < timelines.size(); ++t) {
            seconds += timelines[t]->GetDuration();
            found += timelines[t]->FindKeyFrame(lastNames[t]);
        }
        benchmark::DoNotOptimize(seconds);
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_DurationAndFindKeyFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

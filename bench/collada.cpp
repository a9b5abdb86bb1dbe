// Loading a COLLADA document, beside Assimp and beside the model file converted from it.
//
// The document is the torus that tools/make_collada_models.py writes: 25,000 vertices with
// normals and texture coordinates, 50,000 triangles, about 4 MB of text. Each benchmark reads
// it from the disk (the page cache, after the first pass).
//
// BM_DaeLoad: TDaeFile's load, parse included, as the loader thread runs it.
// BM_AssimpJoined: Assimp's ReadFile with aiProcess_JoinIdenticalVertices, which gives the
// same 25,000 vertices (checked). Target: BM_DaeLoad within 1.5 times of it.
// BM_AssimpPlain: Assimp's ReadFile without post-processing (one vertex per corner).
// BM_XmlParseOnly: TinyXML's parse of the same bytes alone, the floor of any reader of it.
// BM_P3dLoad: the model file dae2p3d's writer makes of it, loaded the same way (checked to
// succeed with the same vertices). Target: at least 10 times faster than BM_DaeLoad.
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <tinyxml.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "core/assets/asset_manager.h"
#include "core/debug/log.h"
#include "core/files/file_index.h"
#include "core/model3d/container_file.h"
#include "core/model3d/mesh.h"
#include "core/model3d/message_runtime.h"
#include "core/model3d/p3d_writer.h"
#include "core/model3d/proto/p3dfile.pb.h"
#include "core/settings/xml_document.h"

using namespace KS50;

namespace {

constexpr int kTorusVertices = 25000;

// A private "user:" folder holding torus.dae and torus.p3d, made once.
struct TTorusFiles {
    std::string folder;
    std::string dae;
    std::string text;
    bool ready = false;

    TTorusFiles() {
        char pattern[] = "/tmp/ks50_bench_collada_XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            return;
        }
        folder = pattern;
        dae = folder + "/torus.dae";
        // Run from the repository (scripts/bench does), else beside this source.
        std::string script = "tools/make_collada_models.py";
        if (!std::filesystem::exists(script)) {
            script =
                (std::filesystem::path(__FILE__).parent_path() / "../tools/make_collada_models.py")
                    .string();
        }
        if (std::system(("python3 " + script + " torus " + dae).c_str()) != 0) {
            return;
        }
        std::ifstream in(dae, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        TFileSystemRoots roots;
        roots.user = folder.c_str();
        SetFileSystemRoots(roots);
        SetLogFolder(nullptr);
        StartMessageRuntime();

        TAssetManager manager;
        auto container = AssetCast<TContainerFile>(TContainerFile::Create("user:torus.dae", true));
        KsProtoBuf::P3dFile file;
        if (!container || !WriteP3dFile(*container, file)) {
            return;
        }
        const std::string bytes = file.SerializeAsString();
        std::ofstream(folder + "/torus.p3d", std::ios::binary)
            .write(bytes.data(), std::streamsize(bytes.size()));
        ready = true;
    }
    ~TTorusFiles() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

TTorusFiles& Torus() {
    static TTorusFiles files;
    return files;
}

// Loads a fresh container of the name as the loader thread would; its first mesh's vertices,
// or -1 when the load failed.
template <class File>
int LoadOnce(const char* name) {
    auto file = std::make_shared<File>(name);
    if (!file->LoadData()) {
        return -1;
    }
    file->SetLoadState(kAssetLoaded);
    const auto meshes = file->GetMeshes();
    return meshes->IsEmpty() ? 0 : meshes->Front()->GetVertexCount();
}

template <class File>
void LoadBenchmark(benchmark::State& state, const char* name) {
    if (!Torus().ready) {
        state.SkipWithError("the torus could not be written");
        return;
    }
    TAssetManager manager;
    for (auto _ : state) {
        const int vertices = LoadOnce<File>(name);
        if (vertices != kTorusVertices) {
            state.SkipWithError("the load failed or gave other vertices");
            return;
        }
    }
    const std::string path = Torus().folder + "/" + (name + std::strlen("user:"));
    state.counters["bytes"] = double(std::filesystem::file_size(path));
}

void BM_DaeLoad(benchmark::State& state) {
    LoadBenchmark<TDaeFile>(state, "user:torus.dae");
}
BENCHMARK(BM_DaeLoad)->Unit(benchmark::kMillisecond);

void BM_P3dLoad(benchmark::State& state) {
    LoadBenchmark<TP3dFile>(state, "user:torus.p3d");
}
BENCHMARK(BM_P3dLoad)->Unit(benchmark::kMillisecond);

void AssimpBenchmark(benchmark::State& state, unsigned flags, unsigned expectedVertices) {
    if (!Torus().ready) {
        state.SkipWithError("the torus could not be written");
        return;
    }
    for (auto _ : state) {
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile(Torus().dae, flags);
        if (scene == nullptr || scene->mNumMeshes != 1 ||
            scene->mMeshes[0]->mNumVertices != expectedVertices) {
            state.SkipWithError("Assimp's import failed or gave other vertices");
            return;
        }
    }
}

void BM_AssimpJoined(benchmark::State& state) {
    AssimpBenchmark(state, aiProcess_JoinIdenticalVertices, kTorusVertices);
}
BENCHMARK(BM_AssimpJoined)->Unit(benchmark::kMillisecond);

void BM_AssimpPlain(benchmark::State& state) {
    AssimpBenchmark(state, 0, 3 * 50000);
}
BENCHMARK(BM_AssimpPlain)->Unit(benchmark::kMillisecond);

void BM_XmlParseOnly(benchmark::State& state) {
    const std::string& text = Torus().text;
    for (auto _ : state) {
        TiXmlDocument document;
        benchmark::DoNotOptimize(ParseXml(document, text.data(), text.size()));
    }
}
BENCHMARK(BM_XmlParseOnly)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

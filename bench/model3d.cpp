// Skinning on the processor and loading a model file from memory.
//
// BM_Skin: one Skin of 10,000 vertices (up to four influences each) over 60 bones, as a
// skinned model does at every draw; beside it BM_SkinFloor, a plain loop over the same arrays
// doing only the weighted matrix products (the floor). Target: under 1 ms per Skin.
//
// BM_LoadP3d: a file of 50,000 triangles over 25,000 vertices, parsed and built from memory;
// beside it BM_ParseOnly, the message library's ParseFromArray of the same bytes alone.
// Target: within 1.5 times the parse alone.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/assets/asset_manager.h"
#include "core/model3d/container_file.h"
#include "core/model3d/message_conversions.h"
#include "core/model3d/proto/p3dfile.pb.h"
#include "core/model3d/skeleton.h"
#include "core/model3d/skin_mesh.h"
#include "core/render/renderer.h"

using namespace KS50;

namespace {

// Measures two costs, each beside a lower bound: posing a mesh's vertices by a bone chain, and
// turning a serialized model file into objects. Both inputs are generated once, on first use, and
// kept in function-local statics, so each benchmark fetches its input before its timed loop and
// set-up stays off the clock. The skinning pair shares one fixture and the loading pair one byte
// string, which is what makes the times of a pair comparable.
constexpr int kVertices = 10000;
constexpr int kBones = 60;

struct TSkinFixture {
    std::shared_ptr<TSkeleton> skeleton;
    std::shared_ptr<TSkinMesh> mesh;
    std::vector<TMeshVertex> rest;
    std::vector<TSkinVertex> skin;

    TSkinFixture() {
        std::vector<TBone> bones;
        std::vector<TMat4> inverseBind(kBones);
        std::vector<TString> names;
        for (int b = 0; b < kBones; ++b) {
            // Half-angle form: the quaternion (0, 0, sin 0.01, cos 0.01) turns by 0.02 radians
            // about z. Column 3 holds the translation, as the floor loop also reads it.
            TMat4 restMatrix = QuatToMatrix(TVec4(0, 0, std::sin(0.01f), std::cos(0.01f)));
            restMatrix.m[0][3] = 0.1f;
            const TString name = TString("bone") + TString(std::to_string(b).c_str());
            // The parent index is b - 1, so the bones form a single chain: bone 0 gets -1 and has
            // no parent, bone 59 hangs below 59 others.
            bones.emplace_back(name, name, b - 1, restMatrix);
            names.push_back(name);
            inverseBind[size_t(b)].m[1][3] = -0.05f * float(b);
        }
        skeleton = std::make_shared<TSkeleton>("body", bones);
        std::unique_ptr<TMeshVertex[]> vertices(new TMeshVertex[kVertices]());
        skin.resize(kVertices);
        for (int i = 0; i < kVertices; ++i) {
            // Lays the vertices out as a 100 x 100 grid with 0.01 spacing: i = 205 lands at x =
            // 0.05, y = 0.02.
            vertices[size_t(i)] =
                TMeshVertex{float(i % 100) * 0.01f, float(i / 100) * 0.01f, 0, 0, 0, 1, 0, 0};
            // Cycles through 1 to 4 influences, 2.5 on average. For i = 6 there are three, bones
            // 6, 13 and 20, each weighing 1/3. Slots are filled from 0 without gaps and the others
            // stay zero, which the floor loop relies on to stop early.
            const int influences = 1 + i % 4;
            for (int j = 0; j < influences; ++j) {
                skin[size_t(i)].bones[j] = uint16_t((i + j * 7) % kBones);
                skin[size_t(i)].weights[j] = 1.0f / float(influences);
            }
        }
        // The copy must be taken before the array is moved into the mesh below; afterwards
        // `vertices` is null.
        rest.assign(vertices.get(), vertices.get() + kVertices);
        std::vector<uint16_t> indices = {0, 1, 2};
        auto inner = std::make_shared<TMeshImpl>("body", std::move(vertices), kVertices, indices,
                                                 kPrimTriangleList);
        mesh = std::make_shared<TSkinMesh>("body", inner, skin, inverseBind, names);
    }
};

TSkinFixture& Skinning() {
    static TSkinFixture fixture;
    return fixture;
}

void BM_Skin(benchmark::State& state) {
    TSkinFixture& f = Skinning();
    for (auto _ : state) {
        f.mesh->Skin(*f.skeleton);
        benchmark::DoNotOptimize(f.mesh->GetMeshVertices());
    }
    state.counters["vertices"] = kVertices;
}
BENCHMARK(BM_Skin)->Unit(benchmark::kMicrosecond);

// The same weighted products over the same arrays, with fixed matrices and no normals.
void BM_SkinFloor(benchmark::State& state) {
    TSkinFixture& f = Skinning();
    std::vector<TMat4> matrices(kBones);
    std::vector<TMeshVertex> out(kVertices);
    for (auto _ : state) {
        for (int i = 0; i < kVertices; ++i) {
            const TMeshVertex& v = f.rest[size_t(i)];
            const TSkinVertex& s = f.skin[size_t(i)];
            float x = 0, y = 0, z = 0;
            // Ends at the first zero weight, so a pass does 25,000 weighted products rather than
            // 40,000.
            for (int j = 0; j < 4 && s.weights[j] != 0.0f; ++j) {
                const TMat4& m = matrices[s.bones[j]];
                const float w = s.weights[j];
                x += w * (m.m[0][0] * v.x + m.m[0][1] * v.y + m.m[0][2] * v.z + m.m[0][3]);
                y += w * (m.m[1][0] * v.x + m.m[1][1] * v.y + m.m[1][2] * v.z + m.m[1][3]);
                z += w * (m.m[2][0] * v.x + m.m[2][1] * v.y + m.m[2][2] * v.z + m.m[2][3]);
            }
            out[size_t(i)].x = x;
            out[size_t(i)].y = y;
            out[size_t(i)].z = z;
        }
        benchmark::DoNotOptimize(out.data());
        // Makes the compiler treat the output as read, so the stores of each pass are really done.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SkinFloor)->Unit(benchmark::kMicrosecond);

// A grid of 125 x 200 lit vertices, 50,000 triangles, normals given.
const std::string& BigFile() {
    static const std::string bytes = [] {
        KsProtoBuf::P3dFile file;
        KsProtoBuf::Mesh* mesh = file.add_meshes();
        mesh->set_name("grid");
        const int width = 125;
        const int height = 200;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                KsProtoBuf::Vertex* v = mesh->add_vertices();
                Vec3ToMessage(TVec3(float(x), float(y), 0), v->mutable_position());
                Vec3ToMessage(TVec3(0, 0, 1), v->mutable_normal());
                Vec2ToMessage(TVec2(float(x) / width, float(y) / height), v->mutable_texcoord());
            }
        }
        // Stops one short in both directions, since a cell needs a right and a lower neighbour:
        // 124 x 199 cells give 49,352 triangles.
        for (int y = 0; y + 1 < height; ++y) {
            for (int x = 0; x + 1 < width; ++x) {
                const uint32_t a = uint32_t(y * width + x);
                // Two triangles per cell, wound the same way. For a = 0 they are 0, 1, 125 and 1,
                // 126, 125.
                for (uint32_t i : {a, a + 1, a + width, a + 1, a + width + 1, a + width}) {
                    mesh->add_indices(i);
                }
            }
        }
        return file.SerializeAsString();
    }();
    return bytes;
}

void BM_LoadP3d(benchmark::State& state) {
    const std::string& bytes = BigFile();
    TAssetManager manager;
    for (auto _ : state) {
        // A new object per iteration, so every load starts from an unloaded file; making it is
        // part of the measured time.
        auto file = std::make_shared<TP3dFile>("bench/grid.p3d");
        benchmark::DoNotOptimize(file->LoadFromMemory(bytes.data(), bytes.size()));
    }
    state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(BM_LoadP3d)->Unit(benchmark::kMillisecond);

void BM_ParseOnly(benchmark::State& state) {
    const std::string& bytes = BigFile();
    for (auto _ : state) {
        // Declared inside the loop so that no pass reuses memory allocated by the one before;
        // building and destroying the message is timed too.
        KsProtoBuf::P3dFile file;
        benchmark::DoNotOptimize(file.ParseFromArray(bytes.data(), int(bytes.size())));
    }
}
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

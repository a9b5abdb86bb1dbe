// The inking outline of a 20,000-triangle sphere, as one inked draw computes it: BuildOutline
// (per-vertex values, edge signs, crossing points and the screen bands), beside the floor: a
// plain loop computing only the per-vertex values and the edge signs. The target is under
// 0.5 ms per draw.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/model3d/silhouette.h"
#include "core/model3d/vertex_set.h"
#include "tests/core/model3d/sphere_fixture.h"

using namespace KS50;

namespace {

// 100 bands of 100 quads: 20,000 triangles over 10,201 vertices.
const testing_model3d::TSphere& Sphere() {
    static const testing_model3d::TSphere sphere = testing_model3d::MakeSphere(100, 100);
    return sphere;
}

const TMat4 kView = testing_model3d::ViewFrom(3.0f);
const TMat4 kProjection = testing_model3d::PerspectiveLH(1.0471976f, 4.0f / 3.0f, 0.5f, 10.0f);

void BM_BuildOutline(benchmark::State& state) {
    const auto& sphere = Sphere();
    int count = 0;
    for (auto _ : state) {
        TSilhouette silhouette(3.0f, TColor(0, 0, 0, 1), kView, kProjection,
                               TRect(0, 0, 1024, 768));
        TVertex2d* outline =
            silhouette.BuildOutline(sphere.vertices.data(), int(sphere.vertices.size()),
                                    sphere.indices.data(), int(sphere.indices.size()), &count);
        benchmark::DoNotOptimize(outline);
    }
    state.counters["triangles"] = sphere.TriangleCount();
    state.counters["segments"] = count / 6;
}
BENCHMARK(BM_BuildOutline)->Unit(benchmark::kMicrosecond);

void BM_OutlineFloor(benchmark::State& state) {
    const auto& sphere = Sphere();
    const TVec3 eye = kView.Inverse().TransformPoint(TVec3(0, 0, 0));
    std::vector<float> values(sphere.vertices.size());
    int crossings = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < values.size(); ++i) {
            const TVertexLit& v = sphere.vertices[i];
            const TVec3 d = TVec3(v.x, v.y, v.z) - eye;
            values[i] = TVec3::Dot(d, TVec3(v.nx, v.ny, v.nz)) / d.Length();
        }
        crossings = 0;
        const uint16_t* index = sphere.indices.data();
        for (int t = 0; t < sphere.TriangleCount(); ++t, index += 3) {
            const bool a = values[index[0]] < 0, b = values[index[1]] < 0, c = values[index[2]] < 0;
            crossings += (a != b) + (b != c) + (c != a);
        }
        benchmark::DoNotOptimize(crossings);
    }
    state.counters["segments"] = crossings / 2;
}
BENCHMARK(BM_OutlineFloor)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

// The untangle puzzle's per-frame pass over 400 edges: `unc_graph::crossings_update`, which
// `obj_unconnect::update` runs (end points read once per frame, each pair of edges tested once,
// boxes and sides first), against the pass over every ordered pair with four point look-ups per
// pair, and beside Boost.Geometry's `intersects` on the same pairs of segments. Two graphs of
// 200 points and 400 edges, each point joined to its right and lower neighbours on a 20 x 10
// grid (a few diagonals make up the count):
//   untangled - the points on the grid, 48 px apart: edges meet only at shared points, nothing
//               crosses;
//   tangled   - the same edges with the points shuffled over the screen: most pairs' boxes
//               meet and thousands of pairs cross.
// Before timing, each case checks that the pass and the ordered pass flag the same edges.
// The pass's target: under 1 ms per frame.
// Run: build/release/bench/bench_untangle
#include <benchmark/benchmark.h>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/segment.hpp>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

#include "game/objects/unc_graph.h"

namespace {

namespace bg = boost::geometry;
using bg_point = bg::model::d2::point_xy<float>;
using bg_segment = bg::model::segment<bg_point>;

constexpr int kColumns = 20;
constexpr int kRows = 10;
constexpr int kEdges = 400;
constexpr float kSpacing = 48;

struct untangle_graph {
    explicit untangle_graph(bool tangled) {
        std::vector<std::pair<float, float>> places;
        for (int row = 0; row < kRows; ++row) {
            for (int column = 0; column < kColumns; ++column) {
                places.emplace_back(40 + kSpacing * column, 100 + kSpacing * row);
            }
        }
        std::mt19937 random(2026);
        if (tangled) {
            std::uniform_real_distribution<float> x(20, 1004), y(20, 748);
            for (auto& place : places) {
                place = {x(random), y(random)};
            }
        }
        for (const auto& [x, y] : places) {
            puzzle.point_add(x, y);
        }
        const auto id = [](int row, int column) { return row * kColumns + column + 1; };
        std::vector<std::pair<int, int>> edges;
        for (int row = 0; row < kRows; ++row) {
            for (int column = 0; column < kColumns; ++column) {
                if (column + 1 < kColumns) {
                    edges.emplace_back(id(row, column), id(row, column + 1));
                }
                if (row + 1 < kRows) {
                    edges.emplace_back(id(row, column), id(row + 1, column));
                }
            }
        }
        for (int row = 0; row + 1 < kRows && static_cast<int>(edges.size()) < kEdges; ++row) {
            for (int column = 0; column + 1 < kColumns && static_cast<int>(edges.size()) < kEdges;
                 column += 2) {
                edges.emplace_back(id(row, column), id(row + 1, column + 1));
            }
        }
        for (const auto& [first, second] : edges) {
            puzzle.edge_add(first, second);
            const unc_point& a = *puzzle.point_get(first);
            const unc_point& b = *puzzle.point_get(second);
            segments.emplace_back(bg_point(a.x, a.y), bg_point(b.x, b.y));
        }
    }

    // Every ordered pair (i, j), i != j, with the four end points looked up for each pair.
    std::vector<char> ordered_pass() const {
        const int n = puzzle.edge_count();
        std::vector<char> flags(static_cast<size_t>(n) + 1, 0);
        for (int i = 1; i <= n; ++i) {
            for (int j = 1; j <= n; ++j) {
                if (i == j) {
                    continue;
                }
                const unc_edge* a = puzzle.edge_get(i);
                const unc_edge* b = puzzle.edge_get(j);
                const unc_segment sa = unc_segment_of(a->first, *puzzle.point_get(a->first),
                                                      a->second, *puzzle.point_get(a->second));
                const unc_segment sb = unc_segment_of(b->first, *puzzle.point_get(b->first),
                                                      b->second, *puzzle.point_get(b->second));
                if (unc_segments_cross(sa, sb)) {
                    flags[static_cast<size_t>(i)] = flags[static_cast<size_t>(j)] = 1;
                }
            }
        }
        return flags;
    }

    std::vector<char> pass_flags() {
        puzzle.crossings_update();
        std::vector<char> flags(static_cast<size_t>(puzzle.edge_count()) + 1, 0);
        for (int i = 1; i <= puzzle.edge_count(); ++i) {
            flags[static_cast<size_t>(i)] = puzzle.edge_get(i)->crossing ? 1 : 0;
        }
        return flags;
    }

    unc_graph puzzle;
    std::vector<bg_segment> segments;
};

int flagged(const std::vector<char>& flags) {
    return static_cast<int>(std::count(flags.begin(), flags.end(), 1));
}

void untangle_pass(benchmark::State& state, bool tangled) {
    untangle_graph graph(tangled);
    const std::vector<char> flags = graph.pass_flags();
    if (flags != graph.ordered_pass()) {
        state.SkipWithError("the pass and the ordered pass flag different edges");
        return;
    }
    for (auto _ : state) {
        graph.puzzle.crossings_update();
        benchmark::DoNotOptimize(graph.puzzle.intersecting());
    }
    state.counters["edges"] = graph.puzzle.edge_count();
    state.counters["crossing"] = flagged(flags);
}

void ordered_pass(benchmark::State& state, bool tangled) {
    untangle_graph graph(tangled);
    std::vector<char> flags;
    for (auto _ : state) {
        flags = graph.ordered_pass();
        benchmark::DoNotOptimize(flags.data());
    }
    state.counters["crossing"] = flagged(flags);
}

// Boost counts segments that touch (a shared point) as intersecting, so its pairs are not the
// puzzle's crossings; it is here for the cost of a robust test on the same pairs.
void boost_intersects(benchmark::State& state, bool tangled) {
    untangle_graph graph(tangled);
    const size_t n = graph.segments.size();
    int pairs = 0;
    for (auto _ : state) {
        pairs = 0;
        for (size_t i = 0; i < n; ++i) {
            for (size_t j = i + 1; j < n; ++j) {
                pairs += bg::intersects(graph.segments[i], graph.segments[j]) ? 1 : 0;
            }
        }
        benchmark::DoNotOptimize(pairs);
    }
    state.counters["meeting_pairs"] = pairs;
}

}  // namespace

BENCHMARK_CAPTURE(untangle_pass, untangled, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(untangle_pass, tangled, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ordered_pass, untangled, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ordered_pass, tangled, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(boost_intersects, untangled, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(boost_intersects, tangled, true)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();

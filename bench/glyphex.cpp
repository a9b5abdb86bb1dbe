// The glyphex puzzle's per-frame check: `obj_glyphex::solve_check` over 12 parts whose sprites
// carry 16-point outlines, inside a 1000 x 700 frame, against the same judgement made with
// Boost.Geometry (`intersects` for every pair of outlines, `within` for every centre in the
// frame) on the same polygons. Two arrangements, each parts in a 4 x 3 grid of 80 x 80 sprites
// with round outlines of radius 33:
//   apart    - 110 px apart: no two rectangles meet, the coarse test ends every pair;
//   crowded  - 70 px apart: neighbouring rectangles overlap, so the fine test (points inside,
//              then edge crossings) runs for every neighbour, and still nothing collides.
// The check's target: under 0.1 ms per frame.
// Run: build/release/bench/bench_glyphex
#include <benchmark/benchmark.h>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "game/model/object_registry.h"
#include "game/objects/obj_glyphex.h"
#include "game/objects/sprite_manager_2d.h"

namespace {

namespace bg = boost::geometry;
using bg_point = bg::model::d2::point_xy<float>;
using bg_polygon = bg::model::polygon<bg_point>;

constexpr int kColumns = 4;
constexpr int kRows = 3;
constexpr int kPoints = 16;
constexpr float kRadius = 33;
constexpr int kSpriteSize = 80;
constexpr float kFrameX = 500, kFrameY = 350;
constexpr int kFrameWidth = 1000, kFrameHeight = 700;

std::vector<ent_masked_sprite::point> round_outline() {
    std::vector<ent_masked_sprite::point> points;
    for (int i = 0; i < kPoints; ++i) {
        const float angle = 2 * float(M_PI) * float(i) / kPoints;
        points.push_back({kRadius * std::cos(angle), kRadius * std::sin(angle)});
    }
    return points;
}

void sprite_give(obj_sprite& o, int w, int h, std::vector<ent_masked_sprite::point> poly, float x,
                 float y) {
    auto sprite = std::make_unique<ent_masked_sprite>();
    sprite->size_set(w, h);
    sprite->poly = std::move(poly);
    static_cast<sprite_manager_2d&>(o.sprite_list()).sprite_add(std::move(sprite));
    o.init();
    o.pos_set(x, y);
}

// The puzzle and its parts, and the same shapes as Boost.Geometry polygons.
struct glyphex_scene {
    explicit glyphex_scene(float spacing) {
        frame.name = "frame";
        frame.registry = &registry;
        frame.colliding_alpha = 0.3f;
        sprite_give(frame, kFrameWidth, kFrameHeight, {}, kFrameX, kFrameY);
        std::string names;
        const float left = kFrameX - spacing * (kColumns - 1) / 2;
        const float top = kFrameY - spacing * (kRows - 1) / 2;
        for (int row = 0; row < kRows; ++row) {
            for (int column = 0; column < kColumns; ++column) {
                auto part = std::make_unique<obj_glyphex_part>();
                const std::string name = "part_" + std::to_string(row * kColumns + column);
                part->name = name.c_str();
                const float x = left + spacing * column;
                const float y = top + spacing * row;
                sprite_give(*part, kSpriteSize, kSpriteSize, round_outline(), x, y);
                part->registry = &registry;
                registry.add(nullptr, part.get());
                names += name + " ";
                centres.emplace_back(x, y);
                bg_polygon outline;
                for (const ent_masked_sprite::point& p : round_outline()) {
                    bg::append(outline.outer(), bg_point(x + p.x, y + p.y));
                }
                bg::correct(outline);
                outlines.push_back(outline);
                parts.push_back(std::move(part));
            }
        }
        frame.part_objects.names = names.c_str();
        frame.init();
        bg::append(frame_box.outer(),
                   bg_point(kFrameX - kFrameWidth / 2, kFrameY - kFrameHeight / 2));
        bg::append(frame_box.outer(),
                   bg_point(kFrameX + kFrameWidth / 2, kFrameY - kFrameHeight / 2));
        bg::append(frame_box.outer(),
                   bg_point(kFrameX + kFrameWidth / 2, kFrameY + kFrameHeight / 2));
        bg::append(frame_box.outer(),
                   bg_point(kFrameX - kFrameWidth / 2, kFrameY + kFrameHeight / 2));
        bg::correct(frame_box);
    }

    object_registry registry;
    obj_glyphex frame;
    std::vector<std::unique_ptr<obj_glyphex_part>> parts;
    std::vector<bg_point> centres;
    std::vector<bg_polygon> outlines;
    bg_polygon frame_box;
};

void solve_check(benchmark::State& state, float spacing) {
    glyphex_scene scene(spacing);
    for (auto _ : state) {
        scene.frame.solved = false;
        scene.frame.solve_check();
        benchmark::DoNotOptimize(scene.frame.solved);
    }
    if (!scene.frame.solved || scene.frame.records().size() != kRows * kColumns) {
        state.SkipWithError("the arrangement should solve");
    }
}

void boost_geometry(benchmark::State& state, float spacing) {
    glyphex_scene scene(spacing);
    bool solved = false;
    for (auto _ : state) {
        int colliding = 0;
        const size_t n = scene.outlines.size();
        for (size_t i = 0; i < n; ++i) {
            for (size_t j = i + 1; j < n; ++j) {
                colliding += bg::intersects(scene.outlines[i], scene.outlines[j]) ? 1 : 0;
            }
        }
        int inside = 0;
        for (const bg_point& centre : scene.centres) {
            inside += bg::within(centre, scene.frame_box) ? 1 : 0;
        }
        solved = colliding == 0 && inside == static_cast<int>(n);
        benchmark::DoNotOptimize(solved);
    }
    if (!solved) {
        state.SkipWithError("the arrangement should solve");
    }
}

}  // namespace

BENCHMARK_CAPTURE(solve_check, apart, 110.0f)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(solve_check, crowded, 70.0f)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(boost_geometry, apart, 110.0f)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(boost_geometry, crowded, 70.0f)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();

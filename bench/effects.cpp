// Timed-effect figures: 10,000 playing effects of mixed kinds and curves on 10,000 entities,
// ticked and applied once per frame (the target: under 1 ms a frame), beside a plain loop that
// computes the same values without virtual calls (the floor); and 1,000 timed programs whose
// windows call Lua every frame, reported apart.
// Run: scripts/bench bench_effects
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "game/flow/board.h"
#include "game/model/entity.h"
#include "game/model/frame_time.h"
#include "game/model/fx.h"
#include "game/objects/fx_commands.h"
#include "game/objects/message_mngr_realm.h"

namespace {

// Times one frame as a single pass over a prepared set of effects, each pass advancing them by the
// same fixed step. The virtual case ticks fx objects built from Lua tables, while the plain loop
// redoes their arithmetic in a switch over the index of each description. The third benchmark
// ticks effects that share one Lua program. Building happens before the timed loops, as does
// setting the frame time, which tick does not take as an argument.
constexpr int kEffects = 10000;
constexpr int kTimed = 1000;
constexpr float kFrame = 1.0f / 60;
constexpr float kPi = 3.1415927f;

// The descriptions the mixed set cycles through: every fixed kind but "timed" and every curve.
const char* const kDescriptions[] = {
    "{kind = 'alpha'}",
    "{kind = 'scale'}",
    "{kind = 'rotation', turns = 2}",
    "{kind = 'tint', first_color = 0xff8040, final_color = 0x2040ff}",
    "{kind = 'pos', org = {0, 0}, dest = {300, 200}}",
    "{kind = 'pos_acc', org = {0, 0}, dest = {300, 200}, acc_cres = true}",
    "{kind = 'pos_spiral', org = {0, 0}, dest = {300, 200}, min_rotations = 2}",
    "{f = 'linear', con = 'x', amplitude = 100}",
    "{f = 'sin', con = 'y', amplitude = 50}",
    "{f = 'cos', con = 'scale_x'}",
    "{f = 'binary', con = 'scale_y'}",
    "{f = 'parabolic', con = 'alpha', a = -1, b = 1, c = 0}",
    "{f = 'random', con = 'rotation'}",
    "{f = 'random_interpolated', con = 'x', intervals = 8, last_value = 0}",
    "{f = 'spline', con = 'y', control_points = {{0, 1}, {50, -2}, {10, 0}}}",
};
// Comes to 15. A description appended to the table would get index 15 and land in the plain loop's
// default case, the spline, so the switch has to grow with it.
constexpr int kKinds = sizeof(kDescriptions) / sizeof(kDescriptions[0]);

// The entity vector gets its full size at once, because growing it later would move the entities
// that the effects point at. Members are destroyed in reverse order, so the effects go before
// their targets and the script goes last.
struct effect_set {
    effect_set() : entities(kEffects) {
        for (int i = 0; i < kEffects; ++i) {
            script.DoLuaString((std::string("d = ") + kDescriptions[i % kKinds]).c_str());
            std::unique_ptr<fx> effect =
                fx_create_from_table(nullptr, nullptr, *script.GetGlobalTable("d"));
            effect->set_target_param(&entities[i]);
            // Times run from 1 to 7; as 15 kinds and 7 times share no factor, the pairings repeat
            // only after 105 effects.
            effect->time_set(1.0f + static_cast<float>(i % 7));
            effect->looping_set(true);
            effect->start();
            effects.push_back(std::move(effect));
        }
    }
    KS50::TScript script;
    std::vector<ent_2d> entities;
    std::vector<std::unique_ptr<fx>> effects;
};

void BM_EffectsFrame(benchmark::State& state) {
    effect_set set;
    game_frame_time_set(kFrame);
    for (auto _ : state) {
        for (const auto& effect : set.effects) {
            effect->tick();
        }
        // Makes the compiler treat memory as read here, so that the frame's writes count as used.
        benchmark::ClobberMemory();
    }
    state.counters["effects"] = kEffects;
}
BENCHMARK(BM_EffectsFrame)->Unit(benchmark::kMicrosecond);

// The floor: the same steps and values in one loop over plain records, no virtual calls.
struct plain_effect {
    int kind;
    float t;
    float speed;
};

void BM_EffectsFloor(benchmark::State& state) {
    std::vector<plain_effect> records(kEffects);
    std::vector<ent_2d> entities(kEffects);
    for (int i = 0; i < kEffects; ++i) {
        // The rate is the inverse of the time used in effect_set: record 6 has time 7 and advances
        // by 1/420 per frame.
        records[i] = {i % kKinds, 0, 1.0f / (1.0f + static_cast<float>(i % 7))};
    }
    // The random knots and the spline's two segments, made before the frames as the effects do.
    float knots[9];
    for (float& knot : knots) {
        knot = static_cast<float>(std::rand()) / RAND_MAX;
    }
    // Cubic coefficients, highest power first. The first row comes to -103, 150, 3, 0 and runs
    // from 0 at u = 0 to 50 at u = 1; the second is 74, -108, -6, 50 and runs from 50 to 10. Both
    // have slope -6 where they meet.
    const float seg[2][4] = {
        {2 * 0 + 3 * 1 - 2 * 50 + 3 * -2, -3 * 0 - 6 * 1 + 3 * 50 - 3 * -2, 3, 0},
        {2 * 50 + 3 * -2 - 2 * 10, -3 * 50 - 6 * -2 + 3 * 10, 3 * -2, 50}};
    // The xorshift steps below need a nonzero state, since zero would only yield zero again.
    std::uint32_t noise = 2463534242u;
    // Angle and radius grow together: at t = 1 the angle is two turns plus the direction of (300,
    // 200) and the radius is about 360.6, so the path ends on that point.
    const float spiral_sweep = 2 * kPi * 2 + std::atan(200.0f / 300.0f);
    const float spiral_k = std::sqrt(300.0f * 300 + 200 * 200) / spiral_sweep;
    for (auto _ : state) {
        for (int i = 0; i < kEffects; ++i) {
            plain_effect& r = records[i];
            ent_2d& e = entities[i];
            r.t += r.speed * kFrame;
            if (r.t >= 1) {
                // Keeps the overshoot, so 1.01 carries on at 0.01, and leaves t below 1.
                r.t -= std::floor(r.t);
            }
            const float t = r.t;
            switch (r.kind) {
                case 0:
                    e.alpha = t;
                    break;
                case 1:
                    e.scale_x = e.scale_y = t;
                    break;
                case 2:
                    e.rotation = 2 * kPi * t * 2;
                    break;
                case 3: {
                    auto blend = [t](int a, int b, int unit) {
                        const float fa = static_cast<float>(a) / 256;
                        const float fb = static_cast<float>(b) / 256;
                        // The mask drops bits that spill below the channel: red at t = 0 gives
                        // 0xfe0100, and without the mask the 0x0100 would leak into green.
                        return static_cast<int>((fa - (fa - fb) * t) * unit) & unit;
                    };
                    e.color = blend(0xff, 0x20, 0xff0000) | blend(0x80, 0x40, 0xff00) |
                              blend(0x40, 0xff, 0xff);
                    break;
                }
                case 4:
                    e.x = 300 * t;
                    e.y = 200 * t;
                    break;
                case 5:
                    e.x = 300 * t * t;
                    e.y = 200 * t * t;
                    break;
                case 6: {
                    const float a = spiral_sweep * t;
                    e.x = std::cos(a) * a * spiral_k;
                    e.y = std::sin(a) * a * spiral_k;
                    break;
                }
                case 7:
                    e.x = 100 * t;
                    break;
                case 8:
                    e.y = (std::sin(2 * kPi * t) * 0.5f + 0.5f) * 50;
                    break;
                case 9:
                    e.scale_x = std::cos(2 * kPi * t) * 0.5f + 0.5f;
                    break;
                case 10:
                    e.scale_y = t > 0.5f ? 0 : 1;
                    break;
                case 11:
                    e.alpha = -t * t + t;
                    break;
                case 12:
                    noise ^= noise << 13;
                    noise ^= noise >> 17;
                    noise ^= noise << 5;
                    e.rotation = static_cast<float>(noise) * 2.3283064e-10f;
                    break;
                case 13: {
                    // At t = 0.3, 8t is 2.4, so the value lies 0.4 of the way from knots[2] to
                    // knots[3]. The test on k keeps knots[k + 1] inside the nine knots.
                    const int k = static_cast<int>(8 * t);
                    e.x = k >= 8 ? 0 : knots[k] + (knots[k + 1] - knots[k]) * (8 * t - k);
                    break;
                }
                default: {
                    // Each half of t is stretched to 0 to 1 for its segment: t = 0.75 gives
                    // segment 1, u = 0.5 and y = 29.25.
                    const int k = t >= 0.5f ? 1 : 0;
                    const float u = 2 * t - k;
                    const float* c = seg[k];
                    e.y = ((c[0] * u + c[1]) * u + c[2]) * u + c[3];
                    break;
                }
            }
        }
        benchmark::ClobberMemory();
    }
    state.counters["effects"] = kEffects;
}
BENCHMARK(BM_EffectsFloor)->Unit(benchmark::kMicrosecond);

// Timed programs through the command host: two windows, each run calls back into Lua.
void BM_TimedEffectsFrame(benchmark::State& state) {
    KS50::TScript script;
    board game;
    game.setup(script, std::make_unique<message_mngr_realm>(&game.registry));
    // All the effects are built from this one table, so they share its functions and the global n.
    // The first window adds the time to n and the second subtracts it.
    script.DoLuaString(
        "n = 0 d = {kind = 'timed', program = {"
        "{start_time = 0, end_time = 1, reset = function() n = n + 1 end,"
        " run = function() n = n + timed_get_t() end},"
        "{start_time = 1, end_time = 2, run = function() n = n - timed_get_t() end}}}");
    // Declared after the script and the board, so the effects are destroyed before the host and
    // the Lua state they were created with.
    std::vector<std::unique_ptr<fx>> effects;
    for (int i = 0; i < kTimed; ++i) {
        std::unique_ptr<fx> effect =
            fx_create_from_table(&game.commands, nullptr, *script.GetGlobalTable("d"));
        effect->looping_set(true);
        effect->start();
        effects.push_back(std::move(effect));
    }
    game_frame_time_set(kFrame);
    for (auto _ : state) {
        for (const auto& effect : effects) {
            effect->tick();
        }
    }
    state.counters["effects"] = kTimed;
}
BENCHMARK(BM_TimedEffectsFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

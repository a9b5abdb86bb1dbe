// The cost of a script state's bounds: the same Lua work (table fields, arithmetic, a closure
// made and called each turn) on a plain state and on a state made by TScriptLimits, whose
// allocator counts every block and whose count hook looks at the clock every few thousand
// instructions. Lua 5.1 counts down one counter per instruction once a count hook is set; the
// hook itself runs once per TScriptLimits::kHookStep instructions.
// Run: build/release/bench/bench_script_limits
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include "core/script/script_limits.h"

namespace {

using KS50::TScriptLimits;

// About 18 instructions a turn.
constexpr const char* kWork =
    "local t = {x = 1, y = 2, name = 'door'} local s = 0\n"
    "for i = 1, 100000 do\n"
    "  local v = t.x + t.y * i\n"
    "  if v % 3 == 0 then s = s + 1 end\n"
    "  t.x = (t.x + 1) % 17\n"
    "  local f = function(a) return a + 1 end\n"
    "  s = f(s)\n"
    "end return s";

void RunWork(benchmark::State& run, lua_State* state) {
    luaL_openlibs(state);
    if (luaL_loadstring(state, kWork) != 0) {
        run.SkipWithError("the work does not compile");
        return;
    }
    const int function = luaL_ref(state, LUA_REGISTRYINDEX);
    for (auto _ : run) {
        lua_rawgeti(state, LUA_REGISTRYINDEX, function);
        if (lua_pcall(state, 0, 1, 0) != 0) {
            run.SkipWithError(lua_tostring(state, -1));
            return;
        }
        benchmark::DoNotOptimize(lua_tonumber(state, -1));
        lua_pop(state, 1);
    }
    run.SetItemsProcessed(run.iterations() * 100000);
}

void BM_PlainState(benchmark::State& run) {
    lua_State* state = luaL_newstate();
    RunWork(run, state);
    lua_close(state);
}
BENCHMARK(BM_PlainState)->Unit(benchmark::kMillisecond);

void BM_BoundedState(benchmark::State& run) {
    TScriptLimits limits(600);
    lua_State* state = TScriptLimits::NewState(&limits);
    RunWork(run, state);
    lua_close(state);
}
BENCHMARK(BM_BoundedState)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

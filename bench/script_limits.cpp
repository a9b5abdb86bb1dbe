// The cost of a script state's bounds: the same Lua work (table fields, arithmetic, a closure
// made and called each turn) on a plain state and on a state made by TScriptLimits, whose
// allocator counts every block and whose count hook looks at the clock every few thousand
// instructions. Lua 5.1 counts down one counter per instruction once a count hook is set; the
// hook itself runs once per TScriptLimits::kHookStep instructions.
//
// Besides, the cost of one call native code makes into a script, which is a run of its own on a
// bounded state: an empty protected call, and a table read (`TLuaTable::GetNumber`, itself a
// protected call), each on a plain state and on a bounded one, side by side in one run; and a
// script's callback of every frame as the game makes it.
// Run: build/release/bench/bench_script_limits
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include "core/script/lua_table.h"
#include "core/script/script.h"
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

// A state of each kind, with the standard libraries, closed at the end.
class TBenchState {
public:
    explicit TBenchState(bool bounded)
        : limits_(600), state_(bounded ? TScriptLimits::NewState(&limits_) : luaL_newstate()) {
        luaL_openlibs(state_);
    }
    ~TBenchState() { lua_close(state_); }
    TBenchState(const TBenchState&) = delete;
    TBenchState& operator=(const TBenchState&) = delete;

    lua_State* Get() const { return state_; }

private:
    TScriptLimits limits_;
    lua_State* state_;
};

int Nothing(lua_State* /*state*/) {
    return 0;
}

void ProtectedCall(benchmark::State& run, bool bounded) {
    TBenchState state(bounded);
    lua_State* L = state.Get();
    for (auto _ : run) {
        lua_pushcfunction(L, &Nothing);
        benchmark::DoNotOptimize(lua_pcall(L, 0, 0, 0));
    }
}

void BM_ProtectedCallPlain(benchmark::State& run) {
    ProtectedCall(run, false);
}
BENCHMARK(BM_ProtectedCallPlain);

void BM_ProtectedCallBounded(benchmark::State& run) {
    ProtectedCall(run, true);
}
BENCHMARK(BM_ProtectedCallBounded);

void TableRead(benchmark::State& run, bool bounded) {
    TBenchState state(bounded);
    lua_State* L = state.Get();
    if (luaL_dostring(L, "return {x = 1, y = 2, name = 'door'}") != 0) {
        run.SkipWithError("the table does not compile");
        return;
    }
    const KS50::TLuaTable table(L);
    for (auto _ : run) {
        benchmark::DoNotOptimize(table.GetNumber("y", 0));
    }
}

void BM_TableReadPlain(benchmark::State& run) {
    TableRead(run, false);
}
BENCHMARK(BM_TableReadPlain);

void BM_TableReadBounded(benchmark::State& run) {
    TableRead(run, true);
}
BENCHMARK(BM_TableReadBounded);

// A function the game calls back each frame (a scene object's callback, a particle effect's
// Update) through the script: the call and all it keeps about the function.
void BM_ScriptCallback(benchmark::State& run) {
    KS50::TScript script;
    script.DoLuaString("calls = 0 function Update(elapsed) calls = calls + elapsed end");
    lua_State* L = script.GetState();
    for (auto _ : run) {
        lua_getglobal(L, "Update");
        lua_pushnumber(L, 1);
        benchmark::DoNotOptimize(script.RunFunction(1, 0));
    }
}
BENCHMARK(BM_ScriptCallback);

// The read a native caller would make without the handle, for scale.
void BM_GetFieldPlain(benchmark::State& run) {
    TBenchState state(false);
    lua_State* L = state.Get();
    luaL_dostring(L, "return {x = 1, y = 2, name = 'door'}");
    for (auto _ : run) {
        lua_getfield(L, -1, "y");
        benchmark::DoNotOptimize(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
}
BENCHMARK(BM_GetFieldPlain);

}  // namespace

BENCHMARK_MAIN();

// Script bridge figures: a Lua loop calling a bound member function and a bound free function
// with text arguments, against a hand-written lua_CFunction doing the same work; a value
// handle's round trip against the registry calls it stands on; 1,000 continuations resumed
// per frame through the task list, beside a bare lua_resume loop; one fiber switch pair.
// Run: build/release/bench/bench_lua_binding, and again with --plain-coroutines for the
// continuations as plain coroutines (the `nojit` setting, read once per process).
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <cstring>
#include <memory>
#include <vector>

#include "core/script/lua_bind.h"
#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "core/settings/settings.h"
#include "core/thread/task.h"
#include "core/thread/task_list.h"
#include "port/fiber/fiber.h"

namespace {

using namespace KS50;

constexpr int kCalls = 10000;

struct Counter : KS50::TLuaBindable {
    int total = 0;
    int Add(int amount) { return total += amount; }
};

int TextLength(TString text) {
    return text.ByteLength();
}

int RawAdd(lua_State* state) {
    auto* counter = static_cast<Counter*>(lua_touserdata(state, lua_upvalueindex(1)));
    lua_pushnumber(state, counter->total += static_cast<int>(lua_tonumber(state, 1)));
    return 1;
}

// Runs `loop` (a chunk with `kCalls` calls) once per iteration.
void RunLoop(benchmark::State& state, TScript& script, const char* loop) {
    lua_State* lua = script.GetState();
    luaL_loadstring(lua, loop);
    const int chunk = luaL_ref(lua, LUA_REGISTRYINDEX);
    for (auto _ : state) {
        lua_rawgeti(lua, LUA_REGISTRYINDEX, chunk);
        lua_pushinteger(lua, kCalls);
        lua_call(lua, 1, 0);
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}

void BM_BoundMemberCall(benchmark::State& state) {
    TScript script;
    Counter counter;
    PushMemberClosure(script.GetState(), &counter, &Counter::Add);
    lua_setfield(script.GetState(), LUA_GLOBALSINDEX, "add");
    RunLoop(state, script, "local n = ... for i = 1, n do add(1) end");
}
BENCHMARK(BM_BoundMemberCall);

void BM_RawFunctionCall(benchmark::State& state) {
    TScript script;
    Counter counter;
    lua_pushlightuserdata(script.GetState(), &counter);
    lua_pushcclosure(script.GetState(), &RawAdd, 1);
    lua_setfield(script.GetState(), LUA_GLOBALSINDEX, "add");
    RunLoop(state, script, "local n = ... for i = 1, n do add(1) end");
}
BENCHMARK(BM_RawFunctionCall);

void BM_BoundTextArgument(benchmark::State& state) {
    TScript script;
    PushFunctionClosure(script.GetState(), &TextLength);
    lua_setfield(script.GetState(), LUA_GLOBALSINDEX, "len");
    RunLoop(state, script, "local n = ... for i = 1, n do len('a window label') end");
}
BENCHMARK(BM_BoundTextArgument);

// GetGlobalTable, GetNumber, delete: what native code does to read one setting.
void BM_HandleRoundTrip(benchmark::State& state) {
    TScript script;
    script.DoLuaString("config = {speed = 3}");
    double total = 0;
    for (auto _ : state) {
        std::unique_ptr<TLuaTable> config = script.GetGlobalTable("config");
        total += config->GetNumber("speed", 0);
    }
    benchmark::DoNotOptimize(total);
}
BENCHMARK(BM_HandleRoundTrip);

// The same with the bare registry calls.
void BM_RawRegistryRoundTrip(benchmark::State& state) {
    TScript script;
    script.DoLuaString("config = {speed = 3}");
    lua_State* lua = script.GetState();
    double total = 0;
    for (auto _ : state) {
        lua_getfield(lua, LUA_GLOBALSINDEX, "config");
        const int ref = luaL_ref(lua, LUA_REGISTRYINDEX);
        lua_rawgeti(lua, LUA_REGISTRYINDEX, ref);
        lua_getfield(lua, -1, "speed");
        total += lua_tonumber(lua, -1);
        lua_pop(lua, 2);
        luaL_unref(lua, LUA_REGISTRYINDEX, ref);
    }
    benchmark::DoNotOptimize(total);
}
BENCHMARK(BM_RawRegistryRoundTrip);

constexpr int kContinuations = 1000;
const char kForever[] =
    "function forever() return function() while true do coroutine.yield() end end end";

// One frame: the task list steps 1,000 scripts, each resuming its continuation once. The
// scripts share one Lua state, as the window script and the game's do.
void BM_ContinuationsPerFrame(benchmark::State& state) {
    TScript main;
    main.DoLuaString(kForever);
    TTaskList tasks;
    for (int i = 0; i < kContinuations; ++i) {
        auto script = std::make_unique<TScript>(main.GetMainState());
        lua_getfield(script->GetState(), LUA_GLOBALSINDEX, "forever");
        script->RunFunction(0, 1);
        tasks.Add(std::move(script));
    }
    for (auto _ : state) {
        tasks.Run(kTaskPhaseUpdate);
    }
    state.SetLabel(IsJitDisabled() ? "plain coroutines" : "fiber coroutines");
    state.SetItemsProcessed(state.iterations() * kContinuations);
}
BENCHMARK(BM_ContinuationsPerFrame)->Unit(benchmark::kMicrosecond);

// The floor: 1,000 bare coroutines resumed by lua_resume.
void BM_BareResumesPerFrame(benchmark::State& state) {
    TScript main;
    main.DoLuaString(kForever);
    lua_State* lua = main.GetState();
    std::vector<lua_State*> threads;
    for (int i = 0; i < kContinuations; ++i) {
        lua_State* thread = lua_newthread(lua);
        luaL_ref(lua, LUA_REGISTRYINDEX);
        lua_getfield(thread, LUA_GLOBALSINDEX, "forever");
        lua_call(thread, 0, 1);
        threads.push_back(thread);
    }
    for (auto _ : state) {
        for (lua_State* thread : threads) {
            lua_resume(thread, 0);
        }
    }
    state.SetItemsProcessed(state.iterations() * kContinuations);
}
BENCHMARK(BM_BareResumesPerFrame)->Unit(benchmark::kMicrosecond);

// Into a fiber and back out.
void BM_FiberSwitchPair(benchmark::State& state) {
    std::unique_ptr<port::Fiber> fiber = port::Fiber::Create(0, [] {
        for (;;) {
            port::Fiber::Yield();
        }
    });
    for (auto _ : state) {
        fiber->Resume();
    }
    // The fiber never ends; it is let go without unwinding when the program ends.
    fiber.release();
}
BENCHMARK(BM_FiberSwitchPair);

}  // namespace

int main(int argc, char** argv) {
    // Taken out before Google Benchmark reads the flags.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--plain-coroutines") == 0) {
            TSettings::Set("nojit", "1");
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

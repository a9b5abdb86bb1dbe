// Native binding figures: a Lua loop calling a bound member function and a bound free function
// with text arguments, against a hand-written lua_CFunction doing the same work.
// Run: build/release/bench/bench_lua_binding
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include "core/script/lua_bind.h"
#include "core/script/script.h"

namespace {

using namespace KS50;

constexpr int kCalls = 10000;

struct Counter {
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

}  // namespace

BENCHMARK_MAIN();

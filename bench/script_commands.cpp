// Script command figures: 10,000 `msg_send("pos_set", name, {x = i, y = i})` from a Lua loop
// through the command host and the message manager, beside a raw lua_CFunction that reads the
// same arguments, finds the entity by name and sets its position; and the game's math globals
// beside Lua's own math library.
// Run: scripts/bench bench_script_commands
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <memory>

#include "core/script/lua_tstring.h"
#include "core/script/script.h"
#include "game/flow/board.h"
#include "game/model/entity.h"
#include "game/model/math_functions.h"
#include "game/objects/message_mngr_realm.h"
#include "game/objects/msg_registry.h"

namespace {

constexpr int kSends = 10000;

// A board with the generic messages and one entity in its object map.
struct command_bench {
    command_bench() {
        game.setup(script, std::make_unique<message_mngr_realm>(&game.registry));
        messages.register_messages(*game.messages());
        register_entity_kind_parents(*game.messages());
        game.messages()->realm_check = false;
        game.messages()->trace = false;
        hero.name = "hero";
        game.registry.add(nullptr, &hero);
    }

    msg_registry messages;
    KS50::TScript script;
    board game;
    ent_2d hero;
};

command_bench* gBench = nullptr;

// What a hand-written binding of the same command would do.
int RawPosSet(lua_State* state) {
    const KS50::TString message_name = KS50::lua_get_tstring(state, 1);
    const KS50::TString entity_name = KS50::lua_get_tstring(state, 2);
    lua_getfield(state, 3, "x");
    const float x = static_cast<float>(lua_tonumber(state, -1));
    lua_getfield(state, 3, "y");
    const float y = static_cast<float>(lua_tonumber(state, -1));
    lua_pop(state, 2);
    entity* target = object_map_find(&gBench->game.registry, nullptr, entity_name);
    if (target != nullptr && message_name == "pos_set") {
        static_cast<ent_2d*>(target)->pos_set(x, y);
    }
    lua_pushstring(state, "");
    return 1;
}

void RunLoop(benchmark::State& state, const char* loop) {
    command_bench bench;
    gBench = &bench;
    lua_pushcfunction(bench.script.GetState(), &RawPosSet);
    lua_setglobal(bench.script.GetState(), "raw_pos_set");
    bench.script.DoLuaString(loop);
    for (auto _ : state) {
        bench.script.DoLuaString("run()");
    }
    if (bench.hero.x != kSends) {
        state.SkipWithError("the loop did not reach the entity");
    }
    gBench = nullptr;
}

void BM_MsgSendLoop(benchmark::State& state) {
    RunLoop(state,
            "function run() for i = 1, 10000 do msg_send('pos_set', 'hero', {x = i, y = i}) end "
            "end");
}
BENCHMARK(BM_MsgSendLoop)->Unit(benchmark::kMillisecond);

void BM_RawCFunctionLoop(benchmark::State& state) {
    RunLoop(state,
            "function run() for i = 1, 10000 do raw_pos_set('pos_set', 'hero', {x = i, y = i}) "
            "end end");
}
BENCHMARK(BM_RawCFunctionLoop)->Unit(benchmark::kMillisecond);

void RunMath(benchmark::State& state, const char* loop) {
    KS50::TScript script;
    register_math_functions(script);
    lua_State* lua = script.GetState();
    lua_pushcfunction(lua, luaopen_math);
    lua_call(lua, 0, 0);
    script.DoLuaString(loop);
    for (auto _ : state) {
        script.DoLuaString("run()");
    }
}

void BM_GameMathGlobals(benchmark::State& state) {
    RunMath(state,
            "function run() local s = 0 for i = 1, 10000 do "
            "s = s + math_sin(i) + math_sqrt(i) + math_floor(i / 3) + math_mod(i, 7) end end");
}
BENCHMARK(BM_GameMathGlobals)->Unit(benchmark::kMillisecond);

void BM_LuaMathLibrary(benchmark::State& state) {
    RunMath(state,
            "function run() local s = 0 for i = 1, 10000 do "
            "s = s + math.sin(i) + math.sqrt(i) + math.floor(i / 3) + math.fmod(i, 7) end end");
}
BENCHMARK(BM_LuaMathLibrary)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

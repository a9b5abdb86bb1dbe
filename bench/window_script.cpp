// Cost of the window script:
// - 500 windows made from Lua descriptions (a dialog of 50 panels of 9 children) and
//   destroyed again;
// - a message posted to a script that waits in WaitForMessage, through the window manager's
//   queue and the script's fiber, until the script waits again;
// - the same hand-over queued while the script is busy, read back by WaitForMessage;
// - a callback native code makes (a TLuaFunction's call) while the script waits in its message
//   loop, which runs it, as every callback of the game's objects is made while it plays; and
//   the same callback while the script waits in a yield of its own, run beside it;
// - beside them, a raw Lua C API coroutine round trip carrying a userdata, the floor.
// Reports CPU time.
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <memory>

#include "bench/bench_platform.h"
#include "core/script/lua_function.h"
#include "core/thread/task_list.h"
#include "core/window/message.h"
#include "core/window/platform_services.h"
#include "core/window/screen.h"
#include "core/window/window_manager.h"
#include "core/window/window_script.h"
#include "tests/core/window/scripted_screen.h"

namespace {

using namespace KS50;

// The platform stand-in first, so that the script joins its task list.
struct TBenchDialogs {
    TBenchPlatform platform;
    test::TScriptedScreen scripted;
    TWindowManager& manager = scripted.manager;
    TScreen* screen = scripted.screen;
    TWindowScript* script = scripted.script;
};

void BM_FiveHundredWindowsFromDescriptions(benchmark::State& state) {
    TBenchDialogs dialogs;
    dialogs.script->DoLuaString(
        "function MakePanels()\n"
        "  local panels = { name = 'all', w = 1000, h = 700 }\n"
        "  for p = 1, 50 do\n"
        "    local panel = { name = 'panel' .. p, x = kCenter, y = p * 10, w = 300, h = 40 }\n"
        "    for c = 1, 9 do\n"
        "      panel[c] = Window{ name = 'c' .. c, x = c * 20, y = kMax - 10, w = 18, h = 8 }\n"
        "    end\n"
        "    panels[p] = Window(panel)\n"
        "  end\n"
        "  Window(panels)()\n"
        "end\n");
    for (auto _ : state) {
        dialogs.script->DoLuaString("MakePanels()");
        state.PauseTiming();
        TWindow* all = dialogs.screen->FindChild("all", 1);
        dialogs.screen->OrphanChild(all);
        dialogs.manager.SafeDestroyWindow(all);
        dialogs.manager.FlushPendingDestroys();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FiveHundredWindowsFromDescriptions)->Unit(benchmark::kMillisecond);

void BM_PostMessageToAWaitingScript(benchmark::State& state) {
    TBenchDialogs dialogs;
    dialogs.script->DoLuaString(
        "return function() while true do local m = WaitForMessage(); count = (count or 0) + 1 "
        "end end");
    for (auto _ : state) {
        dialogs.manager.PostMessage(
            std::make_unique<TMessage>(TMessage::kGeneric, "tick", nullptr));
        dialogs.manager.DispatchQueuedMessages();
    }
    if (dialogs.script->GetGlobalNumber("count") != static_cast<double>(state.iterations())) {
        state.SkipWithError("messages were lost");
    }
}
BENCHMARK(BM_PostMessageToAWaitingScript);

void BM_QueuedDeliveryReadByWaitForMessage(benchmark::State& state) {
    TBenchDialogs dialogs;
    // The script is busy (suspended in a yield of its own) when the message comes, then reads
    // the queue.
    dialogs.script->DoLuaString(
        "return function() while true do Yield(); WaitForMessage(); count = (count or 0) + 1 "
        "end end");
    for (auto _ : state) {
        dialogs.manager.OnScriptMessage(
            std::make_unique<TMessage>(TMessage::kGeneric, "tick", nullptr), nullptr);
        dialogs.script->Animate();
    }
}
BENCHMARK(BM_QueuedDeliveryReadByWaitForMessage);

// The script waits in `waiting`; each turn native code calls back into it once.
void CallbackIntoAWaitingScript(benchmark::State& state, const char* waiting) {
    TBenchDialogs dialogs;
    dialogs.script->DoLuaString(waiting);
    lua_State* main = dialogs.script->GetMainState();
    luaL_loadstring(main, "count = (count or 0) + 1");
    TLuaFunction callback(main);
    for (auto _ : state) {
        if (callback.Call(0) != 0) {
            state.SkipWithError("the callback failed");
            return;
        }
    }
    if (dialogs.script->GetGlobalNumber("count") != static_cast<double>(state.iterations())) {
        state.SkipWithError("callbacks were lost");
    }
}

void BM_CallbackIntoTheWaitingMessageLoop(benchmark::State& state) {
    CallbackIntoAWaitingScript(state, "return function() while true do WaitForMessage() end end");
}
BENCHMARK(BM_CallbackIntoTheWaitingMessageLoop);

void BM_CallbackBesideAYield(benchmark::State& state) {
    CallbackIntoAWaitingScript(state, "return function() Yield() end");
}
BENCHMARK(BM_CallbackBesideAYield);

int RawWait(lua_State* state) {
    return lua_yield(state, 0);
}

void BM_RawCoroutineRoundTripWithUserdata(benchmark::State& state) {
    lua_State* lua = luaL_newstate();
    luaL_openlibs(lua);
    lua_register(lua, "RawWait", &RawWait);
    luaL_dostring(lua, "function Loop() while true do local m = RawWait(); n = m end end");
    lua_State* thread = lua_newthread(lua);
    lua_getglobal(thread, "Loop");
    lua_resume(thread, 0);
    for (auto _ : state) {
        auto** box = static_cast<TMessage**>(lua_newuserdata(thread, sizeof(TMessage*)));
        *box = nullptr;
        lua_resume(thread, 1);
    }
    lua_close(lua);
}
BENCHMARK(BM_RawCoroutineRoundTripWithUserdata);

}  // namespace

BENCHMARK_MAIN();

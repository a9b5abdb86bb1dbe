// A level's scripts against the native code that reads and sets their globals: the input is Lua
// text run in the game's script first, as the game's own scripts run there, and then the game
// goes through what builds and takes down its board on that script: the score starts, a board
// is built and plays a few frames, goes (back to the menu), a second board is built on the same
// script (Play again), goes, and the score ends (quit). Whatever the text did to its globals
// (a guard on the globals table that raises, the board's own names taken or made into other
// values), the process must not end: what native code does to globals outside a protected
// call goes raw, or an error raised there ends the program through Lua's panic.
//
// A run is capped in instructions and memory, counted, not timed, so that a hostile loop ends
// the same way on every machine.
#include <lua.hpp>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/settings/settings.h"
#include "game/flow/game_board.h"
#include "game/flow/game_vars.h"
#include "game/flow/profiles.h"
#include "game/flow/score_system.h"
#include "game/model/ent_container.h"
#include "game/model/frame_time.h"
#include "game/model/game_log.h"
#include "game/model/mouse_state.h"
#include "tests/core/script/scratch_assets.h"
#include "tests/core/window/fake_platform_services.h"
#include "tests/core/window/scripted_screen.h"

namespace {

constexpr int kInstructionCap = 200000;
constexpr int kHookStep = 100;
constexpr long long kMemoryCap = 128ll << 20;
constexpr int kFrames = 3;

struct caps {
    int steps = 0;
    long long used = 0;
};
caps gCaps;

// Raised from Lua code only: the count hook runs at instructions, never inside native code.
void count_steps(lua_State* state, lua_Debug*) {
    gCaps.steps += kHookStep;
    if (gCaps.steps > kInstructionCap) {
        luaL_error(state, "fuzz: run capped");
    }
}

void* allocate(void*, void* block, size_t old_size, size_t new_size) {
    if (new_size == 0) {
        gCaps.used -= static_cast<long long>(old_size);
        std::free(block);
        return nullptr;
    }
    const long long grown = static_cast<long long>(new_size) - static_cast<long long>(old_size);
    if (grown > 0 && gCaps.used + grown > kMemoryCap) {
        return nullptr;  // Lua raises a memory error
    }
    void* moved = std::realloc(block, new_size);
    if (moved != nullptr) {
        gCaps.used += grown;
    }
    return moved;
}

// The files a board reads at its set-up: the task list and the buttons' tables come from the
// script's globals or from here.
void assets() {
    static KS50::test::TScratchAssets* made = [] {
        auto* files = new KS50::test::TScratchAssets();
        files->Write("scenes/tasks.lua", "tasks = { 'find_key', 'open_gate' }\n");
        return files;
    }();
    (void)made;
}

// One board built on the script, played a few frames and taken down.
void play_board(ent_container& layer) {
    auto game = std::make_unique<game_board>();
    game->ui_layer = &layer;
    game->setup("game", "lv");
    game_frame_time_set(0.1f);
    for (int frame = 0; frame < kFrames; ++frame) {
        game->update();
    }
    game.reset();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        // KS50_FUZZ_LOG shows the game's log lines (to see what a reproducer does).
        if (std::getenv("KS50_FUZZ_LOG") == nullptr) {
            game_log_console_set([](const KS50::TString&, int) {});
        } else {
            game_log_console_set(
                [](const KS50::TString& line, int) { std::fprintf(stderr, "%s\n", line.CStr()); });
        }
        return true;
    }();
    (void)quiet;
    assets();
    static const char* const kModes[] = {"adventure", nullptr};
    {
        KS50::FakePlatformServices platform;
        KS50::test::TScriptedScreen scripted;
        ent_container layer;
        lua_State* state = scripted.script->GetMainState();
        gCaps = caps();
        lua_setallocf(state, &allocate, nullptr);
        lua_sethook(state, &count_steps, LUA_MASKCOUNT, kHookStep);
        const std::string text(reinterpret_cast<const char*>(data), size);
        scripted.script->DoLuaString(KS50::TString(text.data(), static_cast<int>(text.size())));
        lua_settop(state, 0);

        game_score_system_startup(kModes, scripted.script);
        play_board(layer);
        play_board(layer);
        game_score_system_shutdown();
        // The script's hooks and its memory go with it; its finalizers run uncapped.
        lua_sethook(state, nullptr, 0, 0);
    }
    game_frame_time_set(0);
    mouse_state::get().reset();
    game_vars::get().clear();
    profiles::clear();
    KS50::TSettings::Clear();
    return 0;
}

// A run makes and frees many blocks: filling each new block with a pattern would take more of
// it than the code under test does.
extern "C" const char* __asan_default_options() {
    return "max_malloc_fill_size=0";
}

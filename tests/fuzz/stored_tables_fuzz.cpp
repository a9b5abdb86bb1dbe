// The stored tables of the game variables, the hint list and the skip button as a player's
// disk may hold them, read back the way a load reads them (the stored text copied as a plain
// table into the game's script, then the module's reader). The first byte picks the module.
// Whatever the input: the lists hold only positive numbers and non-empty names, the current
// task lies in 0 to the number of tasks, a stored action name is never run, and a stored skip
// arms no native function.
#include <lua.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "core/script/lua_function.h"
#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "game/flow/game_vars.h"
#include "game/flow/hint_tasks.h"
#include "game/flow/pers_manager.h"
#include "game/flow/saved_chunk.h"
#include "game/flow/skip_button_manager.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

struct readers {
    readers() {
        script.DoLuaString("sentinel = 'kept' function skip_me() sentinel = 'ran' end");
        manager.script = &script;
        for (const char* name : {"explore_house", "solve_glyphex", "light_lamp", "open_cellar"}) {
            tasks.task_index[name] = tasks.task_count();
            tasks.tasks.push_back(hint_task{false, name});
        }
        vars.vars_module.manager = &manager;
        tasks.hints_module.manager = &manager;
        skip.pers_module.manager = &manager;
        skip.script_set(&script);
    }

    KS50::TScript script;
    pers_manager manager;
    game_vars vars;
    hint_tasks tasks;
    skip_button_manager skip;
};

readers& world() {
    static readers* made = new readers();
    return *made;
}

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ks50_fuzz::Input input = ks50_fuzz::Split(data, size);
    readers& w = world();
    const KS50::TString text(reinterpret_cast<const char*>(input.data), int(input.size));
    if (!load_saved_chunk(w.script, "fuzz_table", text, "fuzz_table")) {
        return 0;
    }
    std::unique_ptr<KS50::TLuaTable> table = w.script.GetGlobalTable("fuzz_table");
    if (!table) {
        return 0;
    }
    switch (input.choice % 3) {
        case 0:
            w.vars.vars_module.read_table(*table);
            for (const auto* list : {&w.vars.active_glyphex_parts, &w.vars.solved_glyphex_parts}) {
                for (int part : *list) {
                    if (part <= 0) {
                        fail("a part number not above 0 was read");
                    }
                }
            }
            for (const KS50::TString& place : w.vars.active_places) {
                if (place.IsEmpty()) {
                    fail("an empty place was read");
                }
            }
            break;
        case 1:
            w.tasks.hints_module.read_table(*table);
            if (w.tasks.cur_task < 0 || w.tasks.cur_task > w.tasks.task_count()) {
                fail("the current task lies outside the list");
            }
            (void)w.tasks.current_hint_key();
            break;
        default:
            w.skip.pers_module.read_table(*table);
            if (w.skip.action) {
                // A native function armed would run at the press with no arguments.
                lua_State* state = w.script.GetState();
                w.skip.action->Push();
                const bool native = lua_iscfunction(state, -1);
                lua_pop(state, 1);
                if (native) {
                    fail("a stored skip armed a native function");
                }
            }
            w.skip.set_active(true);
            w.skip.fill_update(1);
            w.skip.press();
            w.skip.scene_left();
            break;
    }
    if (w.script.GetGlobalString("sentinel") != "kept") {
        fail("a stored text ran code in the game's script");
    }
    w.script.DoLuaString("fuzz_table = nil");
    return 0;
}

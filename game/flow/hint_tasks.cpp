/*
 * Keeps the ordered hint tasks, marks them done when a scene script calls `hint_done`, and names
 * the current hint. `load_tasks` fills the list and its name index together, then joins the
 * persistence module to the manager. That module reads and writes `tasks` and `cur_task` directly.
 */
#include "game/flow/hint_tasks.h"

#include <lua.hpp>

#include <memory>

#include "core/script/lua_bind.h"
#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "core/text/format.h"
#include "game/flow/pers_manager.h"
#include "game/model/game_log.h"
#include "game/model/script_file_table.h"

using KS50::TString;

hint_tasks::hint_tasks() {
    hints_module.tasks = this;
}

hint_tasks::~hint_tasks() {
    // The manager refers to a member of this object, so the module must leave it before that
    // member is destroyed.
    if (hints_module.manager != nullptr) {
        hints_module.manager->remove_module(&hints_module);
    }
}

void hint_tasks::load_tasks(KS50::TScript& script, pers_manager& pers) {
    tasks.clear();
    task_index.clear();
    if (std::unique_ptr<KS50::TLuaTable> list =
            run_file_for_table(script, kTasksFile, "tasks", kChannel, "Tasks")) {
        for (int i = 1;; ++i) {
            TString name = list->GetStringAt(i, TString());
            if (name.IsEmpty()) {
                break;
            }
            // Taken before the push, so the size is the index the new task is about to get.
            task_index[name] = int(tasks.size());
            tasks.push_back(hint_task{false, name});
        }
    }
    hints_module.tasks = this;
    // Loading again with the same manager must not add the module twice.
    if (hints_module.manager != &pers) {
        pers.add_module(&hints_module);
    }
    lua_State* state = script.GetState();
    KS50::LuaPushMethod(state, this, &hint_tasks::lua_hint_done);
    KS50::SetGlobalRaw(state, "hint_done");
}

int hint_tasks::lua_hint_done(lua_State* state) {
    const char* name = lua_tostring(state, 1);
    lua_Debug caller{};
    TString where;
    // Level 0 is this C function itself and level 1 is its caller, the script line to report.
    if (lua_getstack(state, 1, &caller) != 0 && lua_getinfo(state, "Sl", &caller) != 0) {
        where = KS50::Format("%s line %d", caller.short_src, caller.currentline);
    }
    hint_done(name != nullptr ? TString(name) : TString(), where);
    return 0;
}

void hint_tasks::hint_done(const TString& name, const TString& where) {
    auto found = task_index.find(name);
    if (found == task_index.end()) {
        // Kept fatal: a scene naming a task the task file lacks is a broken build of the
        // game's data, and the line says where to mend it.
        if (where.IsEmpty()) {
            game_log_fatal(kChannel, "Hint %s doesn't exist.", name.CStr());
        }
        game_log_fatal(kChannel, "Hint %s doesn't exist. (%s)", name.CStr(), where.CStr());
    }
    const int index = found->second;
    tasks[size_t(index)].done = true;
    // A task finished out of turn only gets its flag; the current hint stays.
    if (index != cur_task) {
        return;
    }
    // If task 1 was done early, finishing task 0 moves the current task straight to 2. Past the
    // last task it stops at `task_count()`, meaning all done.
    while (cur_task < task_count() && tasks[size_t(cur_task)].done) {
        ++cur_task;
    }
}

TString hint_tasks::current_hint_key() const {
    if (cur_task < 0 || cur_task >= task_count()) {
        return TString();
    }
    return TString("t_") + tasks[size_t(cur_task)].name;
}

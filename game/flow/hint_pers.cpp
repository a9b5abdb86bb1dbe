#include "game/flow/hint_pers.h"

#include "core/script/lua_table.h"
#include "game/flow/hint_tasks.h"

void hint_pers::fill_table(KS50::TLuaTable& table) {
    if (tasks == nullptr) {
        return;
    }
    table.SetNumber("cur_task", tasks->cur_task);
    for (size_t i = 0; i < tasks->tasks.size(); ++i) {
        table.SetNumberAt(double(i + 1), tasks->tasks[i].done ? 1 : 0);
    }
}

void hint_pers::read_table(KS50::TLuaTable& table) {
    if (tasks == nullptr) {
        return;
    }
    // A task file shortened since the save, or a damaged value, must not leave the current
    // task pointing past the list.
    const double stored = table.GetNumber("cur_task", 0);
    const int count = tasks->task_count();
    tasks->cur_task = stored >= 0 && stored <= count ? int(stored) : stored > count ? count : 0;
    for (size_t i = 0; i < tasks->tasks.size(); ++i) {
        tasks->tasks[i].done = table.GetNumberAt(double(i + 1), 0) == 1;
    }
}

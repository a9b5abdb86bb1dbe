// The hint list's persistence module: the table "hints" (game_hints) of the board's save set,
// with the current task under `cur_task` and, at 1 to the number of tasks, 1 for a task done
// and 0 for the others.
#pragma once

#include "game/flow/pers_table_mod.h"

class hint_tasks;

class hint_pers : public pers_table_mod {
public:
    hint_pers() : pers_table_mod("hints") {}

    void fill_table(KS50::TLuaTable& table) override;
    // The flags of the tasks the task file lists now: one it did not list at the save loads as
    // not done, stored flags past the list are ignored, and a current task outside the list
    // is brought back into 0 to the number of tasks.
    void read_table(KS50::TLuaTable& table) override;

    hint_tasks* tasks = nullptr;
};

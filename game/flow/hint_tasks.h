// The hint button's list of tasks: the tasks "scenes/tasks.lua" names in its table `tasks`,
// which of them are done, and the current task, the first one not done. Scenes mark a task
// done with the Lua function `hint_done`; the hint button asks for the current task's hint.
// The flags are saved with the board's game through `hint_pers`.
#pragma once

#include <map>
#include <vector>

#include "core/script/lua_bindable.h"
#include "core/text/string.h"
#include "game/flow/hint_pers.h"

struct lua_State;
class pers_manager;

namespace KS50 {
class TScript;
}  // namespace KS50

struct hint_task {
    bool done = false;
    KS50::TString name;
};

class hint_tasks : public KS50::TLuaBindable {
public:
    static constexpr const char* kTasksFile = "scenes/tasks.lua";
    static constexpr const char* kChannel = "hints";

    hint_tasks();
    ~hint_tasks();
    hint_tasks(const hint_tasks&) = delete;
    hint_tasks& operator=(const hint_tasks&) = delete;

    // Reads the task list (up to the first empty name), joins the module to the board's
    // manager after the modules already there and registers `hint_done`.
    void load_tasks(KS50::TScript& script, pers_manager& pers);
    // Marks the task done; the current task moves on past every done task when it was this
    // one. A name the list does not hold ends the program (a scene names a task that the task
    // file lacks); `where` says which script line asked.
    void hint_done(const KS50::TString& name, const KS50::TString& where = KS50::TString());
    // "t_" and the current task's name; empty when every task is done.
    KS50::TString current_hint_key() const;
    int task_count() const { return int(tasks.size()); }

    int cur_task = 0;
    std::vector<hint_task> tasks;
    std::map<KS50::TString, int> task_index;
    hint_pers hints_module;

private:
    int lua_hint_done(lua_State* state);
};

// TTask: work that happens on the main thread over many frames (a script resumed each frame,
// a window animation, a timed callback), stepped by a TTaskList.
#pragma once

namespace KS50 {

// The passes a task list is run for.
enum TTaskPhase { kTaskPhaseUpdate = 0, kTaskPhaseDraw = 1 };

class TTask {
public:
    TTask() = default;
    virtual ~TTask() = default;

    TTask(const TTask&) = delete;
    TTask& operator=(const TTask&) = delete;

    // Whether the task takes part in this pass of its list.
    virtual bool IsReady(int /*phase*/) { return true; }

    // One step; false when the task is finished (its list then deletes it).
    virtual bool Execute() = 0;
};

}  // namespace KS50

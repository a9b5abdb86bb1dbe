// TTaskList: an ordered list of tasks stepped once per pass. The list owns its tasks and
// deletes the ones that finish. Tasks may add, remove and clear while the list runs: those
// changes are deferred to the end of the run so the walk never meets a freed task.
#pragma once

#include <list>
#include <memory>

#include "core/thread/task.h"

namespace KS50 {

class TTaskList {
public:
    TTaskList() = default;
    ~TTaskList();

    TTaskList(const TTaskList&) = delete;
    TTaskList& operator=(const TTaskList&) = delete;

    // Appends a task, also while the list runs (it may then take part in the same pass).
    // Returns the task, which the list owns from now on.
    TTask* Add(std::unique_ptr<TTask> task);

    // Takes a task out of the list and hands its ownership back; empty when the task is
    // not in the list. While the list runs the task is skipped for the rest of the pass and
    // taken out at its end; the list never touches it again (not even when the task removed
    // itself from inside its own step and then reports that it finished).
    [[nodiscard]] std::unique_ptr<TTask> Remove(TTask* task);

    // Steps every task that is ready in this phase (kTaskPhaseUpdate or kTaskPhaseDraw).
    void Run(int phase);

    // Deletes every task. While the list runs they are skipped for the rest of the pass and
    // deleted at its end.
    void Clear();

    bool IsRunning() const { return running_; }
    bool Contains(const TTask* task) const;
    bool IsEmpty() const { return tasks_.empty(); }

private:
    static bool Holds(const std::list<TTask*>& list, const TTask* task);
    static void EraseFirst(std::list<TTask*>& list, const TTask* task);

    bool running_ = false;
    // Owned by the list, except those also in removed_ (their owner is whoever removed them).
    std::list<TTask*> tasks_;
    // Removed while running: skipped, taken out of tasks_ when the run ends, not deleted.
    std::list<TTask*> removed_;
    // Cleared while running: deleted when the run ends.
    std::list<TTask*> toDelete_;
};

}  // namespace KS50

#include "core/thread/task_list.h"

#include <algorithm>
#include <iterator>

namespace KS50 {

TTaskList::~TTaskList() {
    Clear();
}

bool TTaskList::Holds(const std::list<TTask*>& list, const TTask* task) {
    return std::find(list.begin(), list.end(), task) != list.end();
}

void TTaskList::EraseFirst(std::list<TTask*>& list, const TTask* task) {
    auto found = std::find(list.begin(), list.end(), task);
    if (found != list.end()) {
        list.erase(found);
    }
}

bool TTaskList::Contains(const TTask* task) const {
    return Holds(tasks_, task) && !Holds(removed_, task);
}

TTask* TTaskList::Add(std::unique_ptr<TTask> task) {
    TTask* added = task.release();
    if (added != nullptr) {
        tasks_.push_back(added);
    }
    return added;
}

std::unique_ptr<TTask> TTaskList::Remove(TTask* task) {
    if (task == nullptr || !Contains(task)) {
        return nullptr;
    }
    if (running_) {
        removed_.push_back(task);
    } else {
        EraseFirst(tasks_, task);
    }
    return std::unique_ptr<TTask>(task);
}

void TTaskList::Run(int phase) {
    running_ = true;
    for (auto node = tasks_.begin(); node != tasks_.end();) {
        // The successor is taken first: stepping may erase this node.
        auto next = std::next(node);
        TTask* task = *node;
        if (!removed_.empty() && Holds(removed_, task)) {
            node = next;
            continue;
        }
        if (task->IsReady(phase) && !task->Execute()) {
            if (Holds(removed_, task)) {
                // It removed itself before finishing: whoever removed it owns it now, and
                // the end of the run takes it out of the list.
            } else {
                tasks_.erase(node);
                EraseFirst(toDelete_, task);
                delete task;
            }
        }
        node = next;
    }
    running_ = false;

    for (TTask* task : removed_) {
        EraseFirst(tasks_, task);
    }
    removed_.clear();
    std::list<TTask*> doomed;
    doomed.swap(toDelete_);
    for (TTask* task : doomed) {
        delete task;
    }
}

void TTaskList::Clear() {
    if (running_) {
        for (TTask* task : tasks_) {
            // A task already removed belongs to its remover; the list must not delete it.
            if (!Holds(removed_, task)) {
                removed_.push_back(task);
                toDelete_.push_back(task);
            }
        }
        return;
    }
    std::list<TTask*> owned;
    for (TTask* task : tasks_) {
        if (!Holds(removed_, task)) {
            owned.push_back(task);
        }
    }
    owned.splice(owned.end(), toDelete_);
    tasks_.clear();
    removed_.clear();
    toDelete_.clear();
    // Deleted after the lists are empty: a task's destructor may call back into the list.
    for (TTask* task : owned) {
        delete task;
    }
}

}  // namespace KS50

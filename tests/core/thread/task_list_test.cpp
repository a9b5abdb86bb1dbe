/*
 * Drives a task list with scripted tasks that write their name to a journal on each step and count
 * their deletion by name. Both records belong to the fixture and are held by reference, so they
 * outlive the lists local to each test. Many steps call back into the list while it is running,
 * which is where the rules on order, ownership and delayed deletion matter. The tests then compare
 * the journal with the expected order and the counts with who should own each task.
 */
#include "core/thread/task_list.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace KS50 {
namespace {

// A task whose step is given by the test; it records its steps and its deletion.
class TScriptedTask : public TTask {
public:
    using TStep = std::function<bool(TScriptedTask&)>;

    TScriptedTask(std::string name, std::vector<std::string>& journal,
                  std::map<std::string, int>& deletions, TStep step)
        : name_(std::move(name)), journal_(journal), deletions_(deletions), step_(step) {}
    // Writes to the fixture's map, so a task must not outlive the fixture that made it.
    ~TScriptedTask() override { ++deletions_[name_]; }

    // Ready in the update phase by default; with drawToo_ set, ready in whatever phase is asked
    // for.
    bool IsReady(int phase) override { return phase == kTaskPhaseUpdate || drawToo_; }
    bool Execute() override {
        journal_.push_back(name_);
        // True keeps the task in the list and false ends it, so a task without a step stays until
        // it is removed or cleared.
        return step_ ? step_(*this) : true;
    }

    bool drawToo_ = false;

private:
    std::string name_;
    std::vector<std::string>& journal_;
    std::map<std::string, int>& deletions_;
    TStep step_;
};

class TaskListTest : public ::testing::Test {
protected:
    // The list takes ownership; the returned pointer is only good for as long as the list, or
    // whoever removes the task from it, keeps the task alive.
    TScriptedTask* Make(TTaskList& list, const std::string& name,
                        TScriptedTask::TStep step = nullptr) {
        return static_cast<TScriptedTask*>(
            list.Add(std::make_unique<TScriptedTask>(name, journal_, deletions_, step)));
    }
    std::unique_ptr<TScriptedTask> MakeLoose(const std::string& name,
                                             TScriptedTask::TStep step = nullptr) {
        return std::make_unique<TScriptedTask>(name, journal_, deletions_, step);
    }

    std::vector<std::string> journal_;
    std::map<std::string, int> deletions_;
};

using Journal = std::vector<std::string>;

TEST_F(TaskListTest, StepsReadyTasksInOrderAndDeletesFinishedOnes) {
    TTaskList list;
    Make(list, "a");
    TScriptedTask* b = Make(list, "b", [](TScriptedTask&) { return false; });
    Make(list, "c")->drawToo_ = true;
    list.Run(kTaskPhaseUpdate);
    EXPECT_EQ(journal_, (Journal{"a", "b", "c"}));
    EXPECT_EQ(deletions_["b"], 1);
    // The task behind b is already deleted here, so b may serve only as a value to look up and
    // must not be dereferenced.
    EXPECT_FALSE(list.Contains(b));

    journal_.clear();
    list.Run(kTaskPhaseDraw);
    // Task a is still in the list but not ready in the draw phase, so only c steps.
    EXPECT_EQ(journal_, (Journal{"c"}));
}

TEST_F(TaskListTest, TaskRemovedDuringARunIsSkippedTakenOutAndNotDeleted) {
    TTaskList list;
    std::unique_ptr<TTask> removedLater;
    TScriptedTask* c = nullptr;
    // Captures c by reference because c is added, and the pointer set, only after this step has
    // been built.
    Make(list, "a", [&](TScriptedTask&) {
        removedLater = list.Remove(c);
        return true;
    });
    Make(list, "b");
    c = Make(list, "c");
    list.Run(kTaskPhaseUpdate);
    EXPECT_EQ(journal_, (Journal{"a", "b"}));
    EXPECT_EQ(removedLater.get(), c);
    EXPECT_FALSE(list.Contains(c));
    EXPECT_EQ(deletions_["c"], 0);

    journal_.clear();
    // The step of a asks for c again in this run. If null comes back, as for a task already out,
    // the assignment deletes c, so c must not be used afterwards.
    list.Run(kTaskPhaseUpdate);
    EXPECT_EQ(journal_, (Journal{"a", "b"}));
}

TEST_F(TaskListTest, TaskThatRemovesItselfAndFinishesIsDeletedOnlyByItsNewOwner) {
    TTaskList list;
    std::unique_ptr<TTask> owner;
    // The task is handed to owner while its own step is still running. Its false result must then
    // not make the list delete it as well.
    TScriptedTask* self = Make(list, "self", [&](TScriptedTask& task) {
        owner = list.Remove(&task);
        return false;
    });
    Make(list, "next");
    list.Run(kTaskPhaseUpdate);
    EXPECT_EQ(journal_, (Journal{"self", "next"}));
    EXPECT_EQ(owner.get(), self);
    EXPECT_FALSE(list.Contains(self));
    EXPECT_EQ(deletions_["self"], 0);
    owner.reset();
    EXPECT_EQ(deletions_["self"], 1);
}

TEST_F(TaskListTest, ClearDuringARunDeletesEveryTaskExactlyOnceAtItsEnd) {
    TTaskList list;
    std::unique_ptr<TTask> removed;
    TScriptedTask* early = nullptr;
    // This task has already finished when the clear comes, so two reasons to delete it meet in one
    // run; the count must still be 1.
    Make(list, "finished", [](TScriptedTask&) { return false; });
    early = Make(list, "early");
    Make(list, "clearer", [&](TScriptedTask&) {
        removed = list.Remove(early);  // given back before the clear: not the list's to delete
        list.Clear();
        EXPECT_EQ(deletions_["later"], 0);  // deferred until the run ends
        return false;
    });
    // Stands behind the task that clears, so its step is never reached and its name is missing
    // from the journal.
    Make(list, "later");
    list.Run(kTaskPhaseUpdate);
    EXPECT_EQ(journal_, (Journal{"finished", "early", "clearer"}));
    EXPECT_EQ(deletions_["finished"], 1);
    EXPECT_EQ(deletions_["clearer"], 1);
    EXPECT_EQ(deletions_["later"], 1);
    EXPECT_EQ(deletions_["early"], 0);
    EXPECT_TRUE(list.IsEmpty());
    removed.reset();
    EXPECT_EQ(deletions_["early"], 1);
}

TEST_F(TaskListTest, TaskAddedDuringARunJoinsItUnlessAddedByTheLastTask) {
    TTaskList list;
    Make(list, "first", [&](TScriptedTask&) {
        Make(list, "added by first");
        return false;
    });
    Make(list, "middle");
    list.Run(kTaskPhaseUpdate);
    EXPECT_EQ(journal_, (Journal{"first", "middle", "added by first"}));

    // The added task lands behind the one that is stepping. Above, middle was still to come, so
    // the run went on to the new task; here the stepping task is the last one, and the new task
    // waits for the next run.
    TTaskList single;
    journal_.clear();
    Make(single, "only", [&](TScriptedTask&) {
        Make(single, "added by only");
        return false;
    });
    single.Run(kTaskPhaseUpdate);
    EXPECT_EQ(journal_, (Journal{"only"}));
    journal_.clear();
    single.Run(kTaskPhaseUpdate);
    EXPECT_EQ(journal_, (Journal{"added by only"}));
}

TEST_F(TaskListTest, RemoveOutsideARunHandsTheTaskBack) {
    TTaskList list;
    TScriptedTask* a = Make(list, "a");
    std::unique_ptr<TScriptedTask> stranger = MakeLoose("stranger");
    EXPECT_EQ(list.Remove(stranger.get()), nullptr);
    std::unique_ptr<TTask> back = list.Remove(a);
    EXPECT_EQ(back.get(), a);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.Remove(a), nullptr);  // already out
    list.Run(kTaskPhaseUpdate);
    EXPECT_TRUE(journal_.empty());
    EXPECT_EQ(deletions_["a"], 0);
}

TEST_F(TaskListTest, ClearAndDestructionDeleteTheTasks) {
    {
        TTaskList list;
        Make(list, "a");
        Make(list, "b");
        list.Clear();
        EXPECT_TRUE(list.IsEmpty());
        EXPECT_EQ(deletions_["a"], 1);
        // Left in the list on purpose, so that the end of the block has a task to delete.
        Make(list, "c");
    }
    // Comparing the whole map also shows that a and b, deleted by Clear, are not counted again
    // when the list is destroyed.
    EXPECT_EQ(deletions_, (std::map<std::string, int>{{"a", 1}, {"b", 1}, {"c", 1}}));
}

}  // namespace
}  // namespace KS50

// The persistence manager in its least form, as the board drives it: modules walked in order
// with progress, the status codes of each frame, and saves that end in the next step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/flow/pers_manager.h"

namespace {

using KS50::TString;

// A module that answers the given load results in turn (then 0) and journals its calls.
class scripted_module : public pers_mod {
public:
    scripted_module(std::vector<std::string>& journal, const char* name, std::vector<int> loads)
        : journal_(journal), name_(name), loads_(std::move(loads)) {}
    void reset() override { journal_.push_back(std::string("reset ") + name_); }
    void unload() override { journal_.push_back(std::string("unload ") + name_); }
    int load() override {
        journal_.push_back(std::string("load ") + name_);
        if (next_ < loads_.size()) {
            return loads_[next_++];
        }
        return 0;
    }

private:
    std::vector<std::string>& journal_;
    const char* name_;
    std::vector<int> loads_;
    size_t next_ = 0;
};

class recording_progress : public pers_progress {
public:
    void set_progress(float fraction) override { fractions.push_back(fraction); }
    void set_text(const TString& caption) override { text = caption.CStr(); }
    void set_visible(bool on) override { visible = on; }
    std::vector<float> fractions;
    std::string text;
    bool visible = false;
};

class counting_task : public pers_task {
public:
    void run() override { ++runs; }
    int runs = 0;
};

TEST(BoardPersManager, ALoadWalksTheModulesInOrderAndAnswersEachFrame) {
    std::vector<std::string> journal;
    int owner = 0;
    {
        // Modules outlive the manager, which unloads them when it goes.
        scripted_module first(journal, "a", {1});
        scripted_module second(journal, "b", {2, 0});
        pers_manager pers;
        pers.init("game", "lv");
        EXPECT_STREQ(pers.key_prefix.CStr(), "game_");
        pers.add_module(&first);
        pers.add_module(&second);
        EXPECT_EQ(first.manager, &pers);
        recording_progress progress;
        pers.progress = &progress;
        pers.owner = &owner;
        counting_task task;

        EXPECT_EQ(pers.step(), pers_manager::kIdle);
        pers.start_load(&task, false, false);
        EXPECT_EQ(task.owner, &owner);
        EXPECT_TRUE(progress.visible);
        EXPECT_EQ(progress.text, "loading");
        pers.total_count = 4;
        pers.done_count = 1;
        const int expected[] = {pers_manager::kBusy, pers_manager::kLoadWaiting,
                                pers_manager::kLoadDone, pers_manager::kIdle};
        for (int answer : expected) {
            EXPECT_EQ(pers.step(), answer);
        }
        EXPECT_EQ(task.runs, 1);
        EXPECT_TRUE(pers.load_done);
        EXPECT_EQ(journal, (std::vector<std::string>{"load a", "load a", "load b", "load b"}));
        EXPECT_EQ(progress.fractions, (std::vector<float>{0.25f, 0.25f}));
        journal.clear();

        // A resuming load finds nothing stored: the modules start afresh.
        pers.start_load(nullptr, false, true);
        EXPECT_EQ(journal, (std::vector<std::string>{"reset a", "reset b"}));
        EXPECT_FALSE(pers.has_saved_data);
        while (pers.step() != pers_manager::kIdle) {
        }
        pers.remove_module(&first);
        EXPECT_EQ(pers.modules.size(), 1u);
        journal.clear();
    }
    EXPECT_EQ(journal, std::vector<std::string>{"unload b"});
}

TEST(BoardPersManager, ASaveEndsInTheNextStepAndADisabledOneRunsItsTaskAtOnce) {
    pers_manager pers;
    counting_task task;
    pers.start_save(&task, false);
    EXPECT_EQ(task.runs, 0);
    EXPECT_EQ(pers.step(), pers_manager::kSaveDone);
    EXPECT_EQ(task.runs, 1);
    EXPECT_EQ(pers.step(), pers_manager::kIdle);
    pers.save_now(false);  // no task: nothing to run, and it returns
    EXPECT_EQ(task.runs, 1);
    pers.enabled = false;
    pers.start_save(&task, false);
    EXPECT_EQ(task.runs, 2);
}

}  // namespace

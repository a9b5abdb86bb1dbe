// The flow state machine alone: queued requests carried out once per frame, replace, push and
// pop of the active chain, and what each change leaves and enters.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/flow/state_manager.h"
#include "game/model/debug_mode.h"
#include "game/model/game_log.h"

namespace {

using KS50::TString;

// A state that writes what happens to it into a shared journal, and may run a hook on enter
// or update.
class journal_state : public state {
public:
    journal_state(std::vector<std::string>& journal) : journal_(journal) {}
    void enter() override {
        journal_.push_back(std::string("enter ") + name);
        if (on_enter) {
            on_enter();
        }
    }
    void leave() override { journal_.push_back(std::string("leave ") + name); }
    void update() override {
        journal_.push_back(std::string("update ") + name);
        if (on_update) {
            on_update();
        }
    }
    std::function<void()> on_enter;
    std::function<void()> on_update;

private:
    std::vector<std::string>& journal_;
};

struct StateMachine : ::testing::Test {
    StateMachine() {
        game_log_console_set([this](const TString& line, int) { lines.emplace_back(line.CStr()); });
        for (const char* name : {"a", "b", "c"}) {
            auto made = std::make_unique<journal_state>(journal);
            states.push_back(made.get());
            machine.add_state(std::move(made), name, static_cast<int>(states.size()) - 1);
        }
        lines.clear();
    }
    ~StateMachine() override {
        game_log_console_set(nullptr);
        debug_mode_set(false);
    }

    // The names on the active chain from the top down.
    std::string Chain() const {
        std::string chain;
        for (state* s = machine.top_state(); s != nullptr; s = s->child) {
            chain += chain.empty() ? s->name : std::string(" ") + s->name;
        }
        return chain;
    }
    std::string Journal() {
        std::string text;
        for (const std::string& entry : journal) {
            text += text.empty() ? entry : "|" + entry;
        }
        journal.clear();
        return text;
    }

    std::vector<std::string> journal;
    std::vector<std::string> lines;
    std::vector<journal_state*> states;
    state_manager machine;
};

TEST_F(StateMachine, ReplacePushAndPopChangeTheChainAsTheTableSays) {
    struct Step {
        std::function<void(state_manager&)> request;
        const char* chain;
        const char* journal;  // what process_requests left and entered
    } steps[] = {
        {[](state_manager& m) { m.request_state(state_manager::kTopLevel, 0, false, 0); }, "a",
         "enter a"},
        // A child below a: the chain grows.
        {[](state_manager& m) { m.request_state(0, 1, false, 0); }, "a b", "enter b"},
        // Replacing the top level leaves the whole old chain.
        {[](state_manager& m) { m.request_state(state_manager::kTopLevel, 2, false, 0); }, "c",
         "leave a|leave b|enter c"},
        // A push keeps the old chain suspended: nothing is left.
        {[](state_manager& m) { m.request_state(state_manager::kTopLevel, 0, true, 0); }, "a",
         "enter a"},
        // The pop brings c back without entering it again and leaves the pushed chain.
        {[](state_manager& m) { m.pop(); }, "c", "leave a"},
        // kNoState clears the level.
        {[](state_manager& m) { m.request_state(state_manager::kTopLevel, -1, false, 0); }, "",
         "leave c"},
    };
    for (const Step& step : steps) {
        step.request(machine);
        machine.process_requests();
        EXPECT_EQ(Chain(), step.chain) << step.journal;
        EXPECT_EQ(Journal(), step.journal) << step.chain;
    }
}

TEST_F(StateMachine, RequestingTheActiveStateWritesNoLeaveOrEnter) {
    debug_mode_set(true);
    machine.request_state(state_manager::kTopLevel, 1, false, 0);
    machine.process_requests();
    Journal();
    lines.clear();
    machine.request_state(state_manager::kTopLevel, 1, false, 0);
    machine.process_requests();
    EXPECT_EQ(Journal(), "");
    EXPECT_EQ(lines, std::vector<std::string>{"states: Change request: <none> (parent) / b"});
    EXPECT_EQ(Chain(), "b");
}

TEST_F(StateMachine, ARequestFromEnterRunsInTheSamePassOneFromUpdateAtTheNextFrame) {
    states[0]->on_enter = [this] { machine.request_state(state_manager::kTopLevel, 1, false, 0); };
    machine.request_state(state_manager::kTopLevel, 0, false, 0);
    machine.update();
    EXPECT_EQ(Journal(), "enter a|leave a|enter b|update b");
    states[1]->on_update = [this] { machine.request_state(state_manager::kTopLevel, 2, false, 0); };
    machine.update();
    EXPECT_EQ(Chain(), "b");
    states[1]->on_update = nullptr;
    EXPECT_EQ(Journal(), "update b");
    machine.update();
    EXPECT_EQ(Journal(), "leave b|enter c|update c");
}

TEST_F(StateMachine, AnIndexOutsideTheStatesIsLoggedAndRefused) {
    machine.request_state(state_manager::kTopLevel, 0, false, 0);
    machine.process_requests();
    Journal();
    for (int index : {3, 99, -2}) {
        lines.clear();
        EXPECT_FALSE(machine.request_state(state_manager::kTopLevel, index, false, 0)) << index;
        EXPECT_EQ(lines.size(), 1u) << index;
    }
    EXPECT_FALSE(machine.request_state(7, 0, false, 0));  // no such parent
    machine.process_requests();
    EXPECT_EQ(Chain(), "a");
    EXPECT_EQ(Journal(), "");
    EXPECT_EQ(machine.last_requested, 0);
}

TEST_F(StateMachine, AStateKeepsTheNameItIsHandedAsText) {
    std::string* name = new std::string("story_1");
    machine.request_state(state_manager::kTopLevel, 2, false, 0, TString(name->c_str()));
    delete name;  // the state holds its own copy
    machine.process_requests();
    EXPECT_STREQ(states[2]->value_text.CStr(), "story_1");
}

TEST_F(StateMachine, ClosingLogsEveryState) {
    lines.clear();
    {
        state_manager other;
        other.add_state(std::make_unique<state>(), "x", 1);
        EXPECT_EQ(other.state_count(), 2);  // grown to index + 1
        EXPECT_EQ(other.state_at(0), nullptr);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"states: Adding x", "states: Closing x"}));
}

}  // namespace

/*
 * Keeps the active states as a linked chain from `top` through `child`, and changes it only by
 * working off a queue. A request names a parent and a target; the pass at the start of each update
 * swaps what hangs below that parent, leaves the old states, enters the new one and then updates
 * the whole chain. A push sets the old branch aside on two parallel stacks, and a pop queues its
 * return.
 */
#include "game/flow/state_manager.h"

#include "game/model/debug_mode.h"
#include "game/model/game_log.h"

namespace {
constexpr const char* kChannel = "states";
constexpr const char* kNoName = "<none>";

const char* NameOf(const state* s) {
    return s != nullptr ? s->name : kNoName;
}
}  // namespace

state_manager::~state_manager() {
    for (std::unique_ptr<state>& registered : states) {
        if (registered) {
            game_log(kChannel, "Closing %s", registered->name);
            registered.reset();
        }
    }
    states.clear();
    requests.clear();
}

void state_manager::add_state(std::unique_ptr<state> added, const char* name, int index) {
    if (index < 0 || !added) {
        return;
    }
    if (static_cast<size_t>(index) >= states.size()) {
        states.resize(static_cast<size_t>(index) + 1);
    }
    added->owner = this;
    added->name = name;
    added->child = nullptr;
    game_log(kChannel, "Adding %s", name);
    // The old state is destroyed by the assignment at the end, so links to it are cut first; its
    // children drop off the chain with it, and no leave is called.
    if (states[static_cast<size_t>(index)] != nullptr && top != nullptr) {
        // A replaced state must not stay on the chain.
        for (state* s = top; s != nullptr; s = s->child) {
            if (s->child == states[static_cast<size_t>(index)].get()) {
                s->child = nullptr;
            }
        }
        if (top == states[static_cast<size_t>(index)].get()) {
            top = nullptr;
        }
    }
    states[static_cast<size_t>(index)] = std::move(added);
}

state* state_manager::state_at(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= states.size()) {
        return nullptr;
    }
    return states[static_cast<size_t>(index)].get();
}

bool state_manager::request_state(int parent, int index, bool push, int value,
                                  const KS50::TString& text) {
    if (index < kNoState || index >= state_count() || parent < kDeepest ||
        parent >= state_count()) {
        game_log(kChannel, "Refused request for state %d (parent %d): no such state", index,
                 parent);
        return false;
    }
    state* parent_state = nullptr;
    // With an empty chain the deepest parent stays null, which apply_request treats as the top
    // level.
    if (parent == kDeepest) {
        for (state* s = top; s != nullptr; s = s->child) {
            parent_state = s;
        }
    } else if (parent != kTopLevel) {
        parent_state = state_at(parent);
    }
    state* target = index == kNoState ? nullptr : state_at(index);
    if (target != nullptr) {
        // Written when the request is made, not when it is carried out: if one state is requested
        // twice before the pass, both entries see the second value.
        target->value = value;
        target->value_text = text;
    }
    last_requested = index;
    queue_request(parent_state, target, push ? kPush : kReplace);
    return true;
}

void state_manager::queue_request(state* parent, state* target, request_kind kind) {
    requests.push_back({target, parent, kind});
    if (debug_mode()) {
        game_log(kChannel, "Change request: %s (parent) / %s", NameOf(parent), NameOf(target));
    }
}

void state_manager::pop() {
    if (push_depth <= 0) {
        return;
    }
    // The stacks shrink here, before the queued change is applied, so a second pop in the same
    // pass takes the next older push.
    --push_depth;
    state* parent = push_parents[static_cast<size_t>(push_depth)];
    state* child = push_children[static_cast<size_t>(push_depth)];
    push_parents.pop_back();
    push_children.pop_back();
    queue_request(parent, child, kPop);
}

void state_manager::apply_request(const request& change) {
    state* old;
    if (change.parent != nullptr) {
        old = change.parent->child;
    } else {
        old = top;
        top = nullptr;
    }
    // With A on top, pushing B at the top level stores (null, A) and makes B the top. The later
    // pop puts A back and leaves B, and A gets no second enter.
    if (change.kind == kPush) {
        push_parents.push_back(change.parent);
        push_children.push_back(old);
        ++push_depth;
    }
    if (change.parent != nullptr) {
        change.parent->child = change.target;
    } else {
        top = change.target;
    }
    // A popped state keeps its child, so the branch set aside by the push comes back whole; a
    // state that is newly put in place starts without children.
    if (change.target != nullptr && change.kind != kPop) {
        change.target->child = nullptr;
    }
    // A pushed-over branch is not left, merely suspended: it is off the chain, so it gets no
    // updates until the pop.
    if (old != nullptr && change.kind != kPush) {
        // The old chain is read before its states are left: a leave may request again, which
        // only queues.
        std::vector<state*> chain;
        for (state* s = old; s != nullptr; s = s->child) {
            chain.push_back(s);
        }
        for (state* s : chain) {
            // A state that stays in place is not left, and the test below does not enter it again
            // either.
            if (s == change.target) {
                continue;
            }
            game_log(kChannel, "Leaving %s", s->name);
            leave_state(s);
        }
    }
    if (change.target != nullptr && change.target != old && change.kind != kPop) {
        game_log(kChannel, "Entering %s", change.target->name);
        enter_state(change.target);
    }
}

void state_manager::process_requests() {
    // The pop joins the end of the queue, so changes requested before this pass are applied ahead
    // of it.
    if (pop_pending) {
        pop_pending = false;
        pop();
    }
    // The length is read anew each time: a request queued by an enter or a leave of this pass
    // is carried out in this pass.
    for (size_t i = 0; i < requests.size(); ++i) {
        // Copied, because an enter or leave may queue another request and make the vector move its
        // elements.
        const request change = requests[i];
        apply_request(change);
    }
    requests.clear();
}

void state_manager::update() {
    // Requests come first so that updates walk a settled chain; a change asked for by an update
    // waits for the next call.
    process_requests();
    for (state* s = top; s != nullptr; s = s->child) {
        s->update();
    }
}

bool state_manager::is_active(const state* target) const {
    for (state* s = top; s != nullptr; s = s->child) {
        if (s == target) {
            return true;
        }
    }
    return false;
}

// The flow state machine: named states registered by index, one active chain of states (the
// top-level state, its child, that state's child ...), and change requests that are queued
// and carried out once per frame, never inside the code that asks for them. The board runs
// one; its six states are in somnar_states.h.
#pragma once

#include <memory>
#include <vector>

#include "core/text/string.h"

class state_manager;

class state {
public:
    virtual ~state() = default;
    virtual void enter() {}
    virtual void leave() {}
    virtual void update() {}

    state* child = nullptr;
    state_manager* owner = nullptr;
    // What the request that activated the state handed it.
    int value = 0;
    // The same for requests that hand a name (the object a break shows): a copy, so the state
    // never holds the address of text another object may free.
    KS50::TString value_text;
    const char* name = "";
};

class state_manager {
public:
    // Parent selectors of `request_state`.
    static constexpr int kDeepest = -2;
    static constexpr int kTopLevel = -1;
    static constexpr int kNoState = -1;

    enum request_kind { kReplace = 0, kPush = 1, kPop = 2 };

    state_manager() = default;
    virtual ~state_manager();
    state_manager(const state_manager&) = delete;
    state_manager& operator=(const state_manager&) = delete;

    virtual void enter_state(state* target) { target->enter(); }
    virtual void leave_state(state* target) { target->leave(); }

    // Takes the state; the name must outlive the manager (the board passes literals).
    void add_state(std::unique_ptr<state> added, const char* name, int index);
    // Queues a change of the chain below the parent (kDeepest, kTopLevel or a state index) to
    // the state at index (kNoState clears the level). An index outside the registered states
    // is logged on "states" and refused: nothing is queued.
    bool request_state(int parent, int index, bool push, int value,
                       const KS50::TString& text = KS50::TString());
    void queue_request(state* parent, state* target, request_kind kind);
    // Takes the last push back at the next pass (or now, from `process_requests`).
    void pop();
    void pop_request() { pop_pending = true; }
    // Carries out the queued requests in order, also those queued while it runs.
    void process_requests();
    // The requests, then the update of every state of the active chain from the top down.
    void update();

    state* state_at(int index) const;
    state* top_state() const { return top; }
    int state_count() const { return static_cast<int>(states.size()); }
    int last_requested_get() const { return last_requested; }
    size_t queued() const { return requests.size(); }
    // Whether the state lies on the active chain.
    bool is_active(const state* target) const;

    int last_requested = 0;

private:
    struct request {
        state* target;
        state* parent;
        request_kind kind;
    };
    void apply_request(const request& change);

    std::vector<std::unique_ptr<state>> states;
    state* top = nullptr;
    std::vector<state*> push_parents;
    std::vector<state*> push_children;
    int push_depth = 0;
    std::vector<request> requests;
    bool pop_pending = false;
};

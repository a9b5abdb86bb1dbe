// The click gate: a count of blocks that scripts and flow states set while scene objects must
// not be clicked (a curtain, a requester, a running cut-scene). Clicks, hovers and simple drags
// reach scene objects only while no block is set; the board's input layers filter through the
// gate's validator, which refuses every entity while a block is set.
#pragma once

#include "game/model/ent_container.h"

class allow_click_enth_val : public enth_validator {
public:
    explicit allow_click_enth_val(const int* count) : count_(count) {}
    bool accept(ent_2d*) override { return *count_ == 0; }

private:
    const int* count_;
};

class allow_click_counter {
public:
    static constexpr const char* kChannel = "allow_click";

    allow_click_counter() = default;
    // The validator points at this gate's own count.
    allow_click_counter(const allow_click_counter&) = delete;
    allow_click_counter& operator=(const allow_click_counter&) = delete;

    // True lifts one block (never below none), false adds one. Says on the channel
    // "allow_click" which script function asked and what the count is afterwards.
    void allow_click(bool allow);
    bool is_allowed() const { return count_ == 0; }
    // The same question under the name the board's first filter asked it by.
    bool clicks_allowed() const { return is_allowed(); }
    // The count of blocks, saved with the game and given back when it is loaded (a negative
    // stored count reads as none).
    int blocks() const { return count_; }
    void blocks_set(int count) { count_ = count > 0 ? count : 0; }
    // The filter of the layers whose entities the gate blocks.
    enth_validator* validator() { return &validator_; }

private:
    int count_ = 0;
    allow_click_enth_val validator_{&count_};
};

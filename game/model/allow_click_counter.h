// The click gate: a count of blocks that scripts and flow states set while scene objects must
// not be clicked (a curtain, a requester, a running cut-scene). Clicks reach scene objects
// only while no block is set.
#pragma once

class allow_click_counter {
public:
    // True lifts one block (never below none), false adds one; logs the count after it on
    // the channel "allow_click".
    void allow_click(bool allow);
    int blocks() const { return blocks_; }
    bool clicks_allowed() const { return blocks_ == 0; }

private:
    int blocks_ = 0;
};

// The board's small companions in their least forms: the loading bar and the break queue.
// Each is told the scene by `board::goto_scene` or stepped by `board::update`; until their own
// parts of the game land they keep what they are told and show and queue nothing.
#pragma once

#include <deque>

#include "core/text/string.h"
#include "game/flow/pers_manager.h"
#include "game/model/entity.h"

class board;
class ent_container;
class enth_validator;

// The progress display the board hands its persistence manager; remembers what it is told
// and draws no bar yet.
class loader : public pers_progress {
public:
    void set_progress(float fraction) override { progress = fraction; }
    void set_text(const KS50::TString& caption) override { text = caption; }
    void set_visible(bool on) override { visible = on; }

    float progress = 0;
    KS50::TString text;
    bool visible = false;
};

// The queue of break objects (story pages, conversations) that hold the game. Least form: an
// invisible entity over the scene on its own input layer that never takes a click, since no
// break object is queued yet.
class ent_break_mngr : public ent_2d {
public:
    ent_break_mngr() = default;
    // Takes the scene area and its own layer of the entity layer, filtered by the validator.
    void setup(board* owner, ent_container* layer, enth_validator* filter, float px, float py,
               int w, int h);
    size_t queued() const { return queue.size(); }

    std::deque<entity*> queue;
    board* owner_board = nullptr;
    int input_layer = -1;
};

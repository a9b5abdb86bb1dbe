// The board's loading bar in its least form: the board's persistence manager tells it the
// progress of a load; it remembers what it is told and draws nothing yet.
#pragma once

#include "core/text/string.h"
#include "game/flow/pers_manager.h"
#include "game/model/entity.h"

class board;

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

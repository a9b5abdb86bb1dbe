// The objects that stop play while they run (story pages, conversations): a click queues the
// object on the board's break queue, which opens it and hands it every click until it reports
// its end. Never placed by itself: its kinds open and close their own page or conversation.
#pragma once

#include "game/objects/object.h"

class obj_break : public obj_sprite {
public:
    obj_break() : obj_break(kKindObjBreak, "obj_break") {}

protected:
    obj_break(int kind_id, const char* kind_text) : obj_sprite(kind_id, kind_text) {}

public:
    // The sprite object's properties, then `pauses_music`.
    void declare_properties(var_bind_callback& binder) override;
    // Queues the object unless it is showing already, then the object click; counts a useful
    // click for the play metrics when the board records them.
    void click(float px, float py) override;

    // Shows the object; kinds call it first, then open their page.
    virtual void break_open();
    // A click during the break, at a scene point. True ends the object's break (the base
    // clears `showing`); kinds answer false while there is more to show and call the base at
    // their end.
    virtual bool break_continue(float px, float py);

    bool showing = false;
    // Read by the board's break state: the music pauses while this object shows.
    bool pauses_music = true;
};

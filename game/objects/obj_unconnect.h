// The untangle puzzle: numbered points joined by edges, which the player moves until no two
// edges cross. The scene's script adds the points and edges, moves a point whenever the object
// standing for it is dragged, and asks whether any edges still cross; every frame the puzzle
// works out which edges cross (`unc_graph`) and draws each edge as a line, red when it crosses
// another, black otherwise. What a solved puzzle leads to is the script's business.
#pragma once

#include "game/objects/message_kind.h"
#include "game/objects/object.h"
#include "game/objects/unc_graph.h"

class obj_unconnect : public obj_sprite {
public:
    // The palette colours of a crossing and a clear edge.
    static constexpr int kCrossingColour = 2;
    static constexpr int kClearColour = 8;

    obj_unconnect() : obj_sprite(kKindObjUnconnect, "obj_unconnect") {}
    ~obj_unconnect() override;

    // The object's step, then which edges cross.
    void update() override;
    // Every edge as a line, whether or not the object is active: no sprite, no fade, no
    // "on_print".
    void draw() override;

    int point_add(float px, float py);
    // A point id that names no point is logged and the call ignored.
    void point_set(int id, float px, float py);
    // Takes any ids: an edge whose ends name no point is left out (and logged here) until
    // they do.
    int edge_add(int first, int second);
    unc_point* point_get(int id) const { return graph_.point_get(id); }
    unc_edge* edge_get(int id) const { return graph_.edge_get(id); }
    int edge_count() const { return graph_.edge_count(); }
    // Some edge crossed another in the last update; true until the first one.
    bool intersecting() const { return graph_.intersecting(); }

private:
    unc_graph graph_;
};

// "unc_point_add?": adds a point, replies its id.
class msg_unc_point_add : public message_kind<obj_unconnect> {
public:
    msg_unc_point_add();
    float x = 0;
    float y = 0;
    int reply = 0;
    void run(obj_unconnect& target) override { reply = target.point_add(x, y); }
};

// "unc_point_set": moves a point.
class msg_unc_point_set : public message_kind<obj_unconnect> {
public:
    msg_unc_point_set();
    int idx = 0;
    float x = 0;
    float y = 0;
    void run(obj_unconnect& target) override { target.point_set(idx, x, y); }
};

// "unc_connect?": adds an edge between two points, replies its id.
class msg_unc_connect : public message_kind<obj_unconnect> {
public:
    msg_unc_connect();
    int p1 = 0;
    int p2 = 0;
    int reply = 0;
    void run(obj_unconnect& target) override { reply = target.edge_add(p1, p2); }
};

// "unc_intersecting?": whether some edge crossed another in the last frame.
class msg_unc_is_intersecting : public message_kind<obj_unconnect> {
public:
    msg_unc_is_intersecting();
    bool reply = false;
    void run(obj_unconnect& target) override { reply = target.intersecting(); }
};

// The untangle puzzle: numbered points joined by edges, which the player moves until no two
// edges cross. The scene's script adds the points and edges, moves a point whenever the object
// standing for it is dragged, and asks whether any edges still cross; every frame the puzzle
// works out which edges cross and draws each edge as a line, red when it crosses another,
// black otherwise. What a solved puzzle leads to is the script's business.
//
// Meeting is not crossing, and floats make "meeting" fuzzy: the crossing point of two sides of
// a triangle comes out a rounding error away from their shared corner. So two edges sharing a
// point id, or whose end points lie within `kTouch` of each other, never cross; a crossing
// within `kTouch` of an end point (one edge ending on another) is none; a zero-length edge
// never crosses; parallel edges never cross.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "game/objects/message_kind.h"
#include "game/objects/object.h"

struct unc_point {
    float x = 0;
    float y = 0;
};

struct unc_edge {
    int first = 0;
    int second = 0;
    bool crossing = false;
};

// Records by small ids from 1: a new record takes the last freed id, else the next one.
template <typename Record>
class unc_id_map {
public:
    int add(std::unique_ptr<Record> record) {
        int id = next_;
        if (!free_.empty()) {
            id = free_.back();
            free_.pop_back();
        } else {
            ++next_;
        }
        records_[id] = std::move(record);
        return id;
    }
    Record* get(int id) const {
        const auto found = records_.find(id);
        return found != records_.end() ? found->second.get() : nullptr;
    }
    void clear() {
        records_.clear();
        free_.clear();
        next_ = 1;
    }

private:
    int next_ = 1;
    std::map<int, std::unique_ptr<Record>> records_;
    std::vector<int> free_;
};

// One edge's end points as the crossing pass reads them: looked up once per frame rather than
// four times for every pair.
struct unc_segment {
    int first = 0;
    int second = 0;
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    // The box around the segment: edges whose boxes are apart cannot cross.
    float left = 0, top = 0, right = 0, bottom = 0;
    // Zero length: never crosses.
    bool point = false;
};

// The segment between the two points of the ids.
unc_segment unc_segment_of(int first, const unc_point& a, int second, const unc_point& b);
// Whether the two edges cross by the rules above. The answer does not depend on the order of
// the two edges, so a pass may test each pair once.
bool unc_segments_cross(const unc_segment& a, const unc_segment& b);
// Flags every segment that crosses another (`flags` gets one entry per segment); answers
// whether any does.
bool unc_crossings_find(const std::vector<unc_segment>& segments, std::vector<char>& flags);

class obj_unconnect : public obj_sprite {
public:
    // Closer than this (in pixels) counts as the same place.
    static constexpr float kTouch = 1e-4f;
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
    // Takes any ids: an edge whose ends name no point is left out of the passes (and logged
    // here) until they do.
    int edge_add(int first, int second);
    unc_point* point_get(int id) const { return points_.get(id); }
    unc_edge* edge_get(int id) const { return edges_.get(id); }
    int edge_count() const { return edge_count_; }
    // Some edge crossed another in the last update; true until the first one.
    bool intersecting() const { return intersecting_; }

private:
    // The segments of the edges whose ends both exist, and their edges, in id order.
    void segments_read();

    unc_id_map<unc_point> points_;
    unc_id_map<unc_edge> edges_;
    int edge_count_ = 0;
    bool intersecting_ = true;
    // Kept from frame to frame so the pass allocates nothing once the puzzle is set up.
    std::vector<unc_segment> segments_;
    std::vector<unc_edge*> segment_edges_;
    std::vector<char> flags_;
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

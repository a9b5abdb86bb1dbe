// The model of the untangle puzzle: numbered points joined by edges, and the pass that finds
// which edges cross. Plain geometry, apart from the scene object that draws it, so the pass can
// be measured and tested on its own.
//
// Meeting is not crossing, and floats make "meeting" fuzzy: the crossing point of two sides of
// a triangle comes out a rounding error away from their shared corner. So two edges sharing a
// point id, or whose end points lie within `kUncTouch` of each other, never cross; a crossing
// within `kUncTouch` of an end point (one edge ending on another) is none; a zero-length edge
// never crosses; parallel edges never cross.
#pragma once

#include <map>
#include <memory>
#include <vector>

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

// Closer than this (in pixels) counts as the same place.
inline constexpr float kUncTouch = 1e-4f;

// The segment between the two points of the ids.
unc_segment unc_segment_of(int first, const unc_point& a, int second, const unc_point& b);
// Whether the two edges cross by the rules above. The answer does not depend on the order of
// the two edges, so a pass may test each pair once.
bool unc_segments_cross(const unc_segment& a, const unc_segment& b);
// Flags every segment that crosses another (`flags` gets one entry per segment); answers
// whether any does.
bool unc_crossings_find(const std::vector<unc_segment>& segments, std::vector<char>& flags);

class unc_graph {
public:
    int point_add(float px, float py);
    // False for an id that names no point.
    bool point_set(int id, float px, float py);
    // Takes any ids: an edge whose ends name no point is left out of the pass and of the
    // lines until they do.
    int edge_add(int first, int second);
    unc_point* point_get(int id) const { return points_.get(id); }
    unc_edge* edge_get(int id) const { return edges_.get(id); }
    int edge_count() const { return edge_count_; }
    // Some edge crossed another in the last pass; true until the first one.
    bool intersecting() const { return intersecting_; }

    // Clears every crossing flag, then flags the edges that cross another.
    void crossings_update();
    // Each edge whose ends exist, from edge 1: its ends and whether it crosses.
    template <typename Visit>
    void lines_visit(Visit&& visit) const {
        for (int id = 1; id <= edge_count_; ++id) {
            const unc_edge* edge = edges_.get(id);
            const unc_point* a = edge != nullptr ? points_.get(edge->first) : nullptr;
            const unc_point* b = edge != nullptr ? points_.get(edge->second) : nullptr;
            if (a != nullptr && b != nullptr) {
                visit(*a, *b, edge->crossing);
            }
        }
    }

private:
    unc_id_map<unc_point> points_;
    unc_id_map<unc_edge> edges_;
    int edge_count_ = 0;
    bool intersecting_ = true;
    // Kept from pass to pass so the pass allocates nothing once the puzzle is set up.
    std::vector<unc_segment> segments_;
    std::vector<unc_edge*> segment_edges_;
    std::vector<char> flags_;
};

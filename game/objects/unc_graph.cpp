#include "game/objects/unc_graph.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "game/model/geometry.h"

namespace {

bool touching(float ax, float ay, float bx, float by) {
    const float dx = ax - bx;
    const float dy = ay - by;
    return dx * dx + dy * dy <= kUncTouch * kUncTouch;
}

bool near_an_end(float px, float py, const unc_segment& s) {
    return touching(px, py, s.x1, s.y1) || touching(px, py, s.x2, s.y2);
}

bool boxes_apart(const unc_segment& a, const unc_segment& b) {
    return a.right < b.left || b.right < a.left || a.bottom < b.top || b.bottom < a.top;
}

// The crossing test proper, after the cheap refusals.
bool crossing_away_from_ends(const unc_segment& a, const unc_segment& b) {
    float cx = 0, cy = 0;
    if (!segment_intersection(a.x1, a.y1, a.x2, a.y2, b.x1, b.y1, b.x2, b.y2, &cx, &cy)) {
        return false;
    }
    return !near_an_end(cx, cy, a) && !near_an_end(cx, cy, b);
}

}  // namespace

unc_segment unc_segment_of(int first, const unc_point& a, int second, const unc_point& b) {
    unc_segment s;
    s.first = first;
    s.second = second;
    s.x1 = a.x;
    s.y1 = a.y;
    s.x2 = b.x;
    s.y2 = b.y;
    s.left = std::min(a.x, b.x);
    s.right = std::max(a.x, b.x);
    s.top = std::min(a.y, b.y);
    s.bottom = std::max(a.y, b.y);
    s.point = first == second || touching(a.x, a.y, b.x, b.y);
    return s;
}

bool unc_segments_cross(const unc_segment& a, const unc_segment& b) {
    if (a.point || b.point || boxes_apart(a, b)) {
        return false;
    }
    if (a.first == b.first || a.first == b.second || a.second == b.first || a.second == b.second) {
        return false;
    }
    if (near_an_end(a.x1, a.y1, b) || near_an_end(a.x2, a.y2, b)) {
        return false;
    }
    // The four ids differ, so the edge with the smaller one goes first whichever way round the
    // caller asks: the rounding of the crossing test cannot make the answer depend on it.
    const int low_a = std::min(a.first, a.second);
    const int low_b = std::min(b.first, b.second);
    return low_a < low_b ? crossing_away_from_ends(a, b) : crossing_away_from_ends(b, a);
}

bool unc_crossings_find(const std::vector<unc_segment>& segments, std::vector<char>& flags) {
    const size_t n = segments.size();
    flags.assign(n, 0);
    // Most pairs of a tangle have meeting boxes, and the crossing test behind them is too slow
    // to run 80 000 times a frame. So a pair first meets a cheap, branch-free test: one edge
    // lies wholly on one side of the other's line. It refuses a pair only when the side is
    // clear by `margin`, more than the rounding of both its own sums and the crossing test's
    // can reach (a few float epsilons of the largest product of two coordinate differences);
    // then the crossing test would have refused the pair too, and the answer is unchanged.
    float reach = 0;
    for (const unc_segment& s : segments) {
        reach =
            std::max({reach, std::fabs(s.x1), std::fabs(s.y1), std::fabs(s.x2), std::fabs(s.y2)});
    }
    const float span = 2 * reach;
    const float margin = 16 * std::numeric_limits<float>::epsilon() * span * span;
    bool any = false;
    for (size_t i = 0; i < n; ++i) {
        const unc_segment& a = segments[i];
        const float adx = a.x2 - a.x1;
        const float ady = a.y2 - a.y1;
        for (size_t j = i + 1; j < n; ++j) {
            const unc_segment& b = segments[j];
            const bool boxes_meet = (a.right >= b.left) & (b.right >= a.left) &
                                    (a.bottom >= b.top) & (b.bottom >= a.top);
            const float bdx = b.x2 - b.x1;
            const float bdy = b.y2 - b.y1;
            // Each end of one edge against the other's line.
            const float o1 = adx * (b.y1 - a.y1) - ady * (b.x1 - a.x1);
            const float o2 = adx * (b.y2 - a.y1) - ady * (b.x2 - a.x1);
            const float q1 = bdx * (a.y1 - b.y1) - bdy * (a.x1 - b.x1);
            const float q2 = bdx * (a.y2 - b.y1) - bdy * (a.x2 - b.x1);
            const bool one_side =
                ((o1 > margin) & (o2 > margin)) | ((o1 < -margin) & (o2 < -margin)) |
                ((q1 > margin) & (q2 > margin)) | ((q1 < -margin) & (q2 < -margin));
            // A pair whose edges are both flagged already cannot change the answer.
            const bool open = (flags[i] & flags[j]) == 0;
            if (boxes_meet & !one_side & open && unc_segments_cross(a, b)) {
                flags[i] = 1;
                flags[j] = 1;
                any = true;
            }
        }
    }
    return any;
}

int unc_graph::point_add(float px, float py) {
    auto point = std::make_unique<unc_point>();
    point->x = px;
    point->y = py;
    return points_.add(std::move(point));
}

bool unc_graph::point_set(int id, float px, float py) {
    unc_point* point = points_.get(id);
    if (point == nullptr) {
        return false;
    }
    point->x = px;
    point->y = py;
    return true;
}

int unc_graph::edge_add(int first, int second) {
    auto edge = std::make_unique<unc_edge>();
    edge->first = first;
    edge->second = second;
    ++edge_count_;
    return edges_.add(std::move(edge));
}

void unc_graph::crossings_update() {
    segments_.clear();
    segment_edges_.clear();
    for (int id = 1; id <= edge_count_; ++id) {
        unc_edge* edge = edges_.get(id);
        if (edge == nullptr) {
            continue;
        }
        edge->crossing = false;
        const unc_point* a = points_.get(edge->first);
        const unc_point* b = points_.get(edge->second);
        if (a == nullptr || b == nullptr) {
            continue;
        }
        segments_.push_back(unc_segment_of(edge->first, *a, edge->second, *b));
        segment_edges_.push_back(edge);
    }
    intersecting_ = unc_crossings_find(segments_, flags_);
    for (size_t i = 0; i < segments_.size(); ++i) {
        segment_edges_[i]->crossing = flags_[i] != 0;
    }
}

/*
 * Connects the puzzle's script messages and its drawing to the graph that holds the points and
 * edges. Adding or moving a point only changes the graph; the crossings are worked out once per
 * update, and both the drawn colours and the "unc_intersecting?" reply come from that result.
 */
#include "game/objects/obj_unconnect.h"

#include "game/model/draw_2d.h"
#include "game/model/game_log.h"
#include "game/model/var_bind.h"

namespace {

constexpr const char* kChannel = "unconnect";

}  // namespace

obj_unconnect::~obj_unconnect() = default;

int obj_unconnect::point_add(float px, float py) {
    return graph_.point_add(px, py);
}

void obj_unconnect::point_set(int id, float px, float py) {
    if (!graph_.point_set(id, px, py)) {
        game_log(kChannel, "Unconnect %s: no point %d to move", name.CStr(), id);
    }
}

int obj_unconnect::edge_add(int first, int second) {
    if (graph_.point_get(first) == nullptr || graph_.point_get(second) == nullptr) {
        // Only a log entry: the edge is added all the same and its id returned, so a script may
        // connect points before adding them.
        game_log(kChannel, "Unconnect %s: edge %d-%d names a missing point; left out while it does",
                 name.CStr(), first, second);
    }
    return graph_.edge_add(first, second);
}

void obj_unconnect::update() {
    object::update();
    graph_.crossings_update();
}

void obj_unconnect::draw() {
    draw_2d pen;
    pen.prepare();
    graph_.lines_visit([&pen](const unc_point& a, const unc_point& b, bool crossing) {
        pen.line_pal(a.x, a.y, b.x, b.y, crossing ? kCrossingColour : kClearColour);
    });
}
// Each constructor ties the names a script uses to the message's own fields, so a declared type
// has to match its field. The messages with a "?" in their name are those that declare a "reply".
msg_unc_point_add::msg_unc_point_add()
    : message_kind("unc_point_add?", kKindObjUnconnect,
                   "Adds a point to the unconnect object for the unconnect puzzle.") {
    declare({{"x", kVarFloat, &x}, {"y", kVarFloat, &y}, {"reply", kVarInt, &reply}});
}

msg_unc_point_set::msg_unc_point_set()
    : message_kind("unc_point_set", kKindObjUnconnect, "Sets a point to some coordinates.") {
    declare({{"idx", kVarInt, &idx}, {"x", kVarFloat, &x}, {"y", kVarFloat, &y}});
}

msg_unc_connect::msg_unc_connect()
    : message_kind("unc_connect?", kKindObjUnconnect, "Connects two points for the unconnect.") {
    declare({{"p1", kVarInt, &p1}, {"p2", kVarInt, &p2}, {"reply", kVarInt, &reply}});
}

msg_unc_is_intersecting::msg_unc_is_intersecting()
    : message_kind("unc_intersecting?", kKindObjUnconnect, "Returns if it is intersecting.") {
    declare({{"reply", kVarBool, &reply}});
}

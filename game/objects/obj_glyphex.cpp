/*
 * Judges once per frame whether the listed parts lie inside the frame without overlapping. Startup
 * resolves the part names into records, and each check then resets the parts' alpha, reads their
 * screen geometry, flags overlapping pairs and tests the centres. The flags outlive the check,
 * because the script message answers from them. Overlap is decided in stages, from cheap boxes to
 * outline points and edges.
 */
#include "game/objects/obj_glyphex.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "game/model/game_log.h"
#include "game/model/geometry.h"
#include "game/model/object_registry.h"
#include "game/model/var_bind.h"
#include "game/objects/sprite_manager_2d.h"

using KS50::TString;

namespace {

constexpr const char* kChannel = "glyphex";

// Null when the part is not a sprite object or its sprites are of another kind; shape_read then
// leaves its point lists empty.
const sprite_manager_2d* sprite_list_2d(ent_2d* part) {
    auto* sprite_object = dynamic_cast<obj_sprite*>(part);
    return sprite_object != nullptr
               ? dynamic_cast<const sprite_manager_2d*>(sprite_object->sprites.get())
               : nullptr;
}

void to_vectors(const std::vector<sprite_manager_2d::point>& points,
                std::vector<KS50::TVec2>& out) {
    out.clear();
    for (const sprite_manager_2d::point& p : points) {
        out.emplace_back(p.x, p.y);
    }
}

}  // namespace

obj_glyphex::~obj_glyphex() = default;

obj_glyphex_part::~obj_glyphex_part() = default;

void obj_glyphex::declare_properties(var_bind_callback& binder) {
    // The part names resolve among the objects of the puzzle's own scene.
    var_bind_desc parts;
    parts.member = &part_objects;
    parts.type = kVarObjectList;
    parts.help = "List of part objects that are attached to this glyphex object.";
    parts.default_text = "";
    parts.context = registry;
    binder.bind(parts, "part_objects");
    declare_property(binder, "colliding_alpha", &colliding_alpha, kVarFloat,
                     "Alpha value applied to colliding objects.", "0.3");
    declare_property(binder, "on_solve", &on_solve, kVarFunction,
                     "To be executed when the puzzle is solved.", "");
    declare_property(binder, "solved", &solved, kVarBool, "Puzle solved", "false");
    obj_sprite::declare_properties(binder);
}

void obj_glyphex::init() {
    obj_sprite::init();
    records_.clear();
    const std::string names(part_objects.names.CStr(), part_objects.names.ByteLength());
    size_t start = 0;
    // Splits the list at spaces and skips empty pieces. For "a  b" with two spaces the pieces run
    // 0 to 1, 2 to 2 (skipped) and 3 to 4, then start becomes 5 and the loop ends.
    while (start <= names.size()) {
        size_t end = names.find(' ', start);
        if (end == std::string::npos) {
            end = names.size();
        }
        if (end > start) {
            const TString part_name(names.data() + start, int(end - start));
            // The cast also rejects an object that exists but is not a 2D entity, so it is logged
            // and left out like a missing one.
            auto* part = dynamic_cast<ent_2d*>(object_map_find(registry, scene_record, part_name));
            if (part == nullptr) {
                // Judged without it, as a scene may list a part it dropped; but a typo would
                // otherwise pass unseen.
                game_log(kChannel, "Glyphex %s: part %s is not in the scene; left out", name.CStr(),
                         part_name.CStr());
            } else {
                glyphex_part_record record;
                record.part = part;
                record.is_part = std::strstr(part->name.CStr(), kPartMarker) != nullptr;
                records_.push_back(record);
            }
        }
        start = end + 1;
    }
    shapes_.resize(records_.size());
}

void obj_glyphex::update() {
    object::update();
    if (visible) {
        solve_check();
    }
}

void obj_glyphex::solve_check() {
    if (solved) {
        return;
    }
    // Every check starts from full alpha and the passes dim again, so a part moved clear brightens
    // by itself. An alpha that a script gives a part is therefore overwritten until the puzzle is
    // solved.
    for (glyphex_part_record& record : records_) {
        record.part->alpha_set(1);
    }
    const int colliding = collision_pass();
    // Run even when parts collide, because this pass also dims the parts outside the frame.
    const int inside = inside_pass();
    if (colliding > 0 || inside != static_cast<int>(records_.size())) {
        return;
    }
    // Set before the hook runs, so a check started from inside the hook returns at once and cannot
    // run it again.
    solved = true;
    if (on_solve) {
        script_call(on_solve.get());
    }
}

int obj_glyphex::collision_pass() {
    shapes_.resize(records_.size());
    // All shapes are read before any pair is tested, since the search below compares each part
    // with later records as well as earlier ones.
    for (size_t i = 0; i < records_.size(); ++i) {
        records_[i].colliding = false;
        shape_read(records_[i].part, shapes_[i]);
    }
    for (size_t i = 0; i < records_.size(); ++i) {
        glyphex_part_record& a = records_[i];
        // A part already flagged needs no search of its own, but it can still be found by others.
        // If 0 overlaps 1 and 2 overlaps 1, record 0 flags 0 and 1, record 1 is skipped, and
        // record 2 finds 1 and flags itself.
        if (!a.is_part || a.colliding) {
            continue;
        }
        for (size_t j = 0; j < records_.size(); ++j) {
            glyphex_part_record& b = records_[j];
            if (shapes_collide(a.part, shapes_[i], b.part, shapes_[j])) {
                a.colliding = b.colliding = true;
                a.part->alpha_set(colliding_alpha);
                b.part->alpha_set(colliding_alpha);
                break;
            }
        }
    }
    int count = 0;
    for (const glyphex_part_record& record : records_) {
        count += record.colliding ? 1 : 0;
    }
    return count;
}

int obj_glyphex::inside_pass() {
    int count = 0;
    for (glyphex_part_record& record : records_) {
        if (centre_inside(record.part)) {
            ++count;
        } else {
            record.part->alpha_set(colliding_alpha);
        }
    }
    return count;
}

bool obj_glyphex::centre_inside(ent_2d* part) {
    float px = 0, py = 0;
    part->pos_get(px, py);
    // The frame is this object, so the part's position goes to the puzzle's own hit test.
    return hit_test(px, py);
}

// Mixes two moments: the collision flag dates from the last pass, while the centre is tested now.
// After solving no pass runs, so the flag stays clear and only the centre can change the answer.
bool obj_glyphex::shape_colliding(const TString& part_name) {
    for (const glyphex_part_record& record : records_) {
        if (record.part->name == part_name) {
            return record.colliding || !centre_inside(record.part);
        }
    }
    return true;
}

// Reads both shapes afresh and leaves flags and alpha alone, so it can be asked between passes.
bool obj_glyphex::parts_collide(ent_2d* a, ent_2d* b) {
    part_shape shape_a, shape_b;
    shape_read(a, shape_a);
    shape_read(b, shape_b);
    return shapes_collide(a, shape_a, b, shape_b);
}

void obj_glyphex::shape_read(ent_2d* part, part_shape& shape) {
    shape.rect.clear();
    shape.outline.clear();
    const sprite_manager_2d* list = sprite_list_2d(part);
    if (list == nullptr) {
        return;
    }
    std::vector<sprite_manager_2d::point> points;
    list->current_rect_points(points);
    to_vectors(points, shape.rect);
    // The buffer is shared by both reads; emptying it keeps the rectangle's corners out of the
    // outline.
    points.clear();
    list->current_mask_points(points);
    to_vectors(points, shape.outline);
    shape.rect_box.wrap(shape.rect);
    shape.outline_box.wrap(shape.outline);
}

void obj_glyphex::box::wrap(const std::vector<KS50::TVec2>& points) {
    // No points: an empty box, which meets nothing.
    left = top = 0;
    right = bottom = -1;
    for (size_t i = 0; i < points.size(); ++i) {
        const KS50::TVec2& p = points[i];
        // The first point replaces the empty box, otherwise the origin would count as a point.
        // From (2, 5), (6, 1) and (4, 9) the box becomes 2 to 6 across and 1 to 9 down.
        if (i == 0) {
            left = right = p.x;
            top = bottom = p.y;
            continue;
        }
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
}

// The width checks reject empty boxes, which the overlap comparisons alone would let through: 0 to
// -1 against -5 to 5 passes both 0 <= 5 and -5 <= -1.
bool obj_glyphex::box::meets(const box& other) const {
    // Touching counts: edges that only touch still cross.
    return left <= right && other.left <= other.right && left <= other.right &&
           other.left <= right && top <= other.bottom && other.top <= bottom;
}

bool obj_glyphex::shapes_collide(ent_2d* a, const part_shape& shape_a, ent_2d* b,
                                 const part_shape& shape_b) {
    // A part listed twice has two records with one entity, which must not collide with itself.
    if (a == b) {
        return false;
    }
    float ax = 0, ay = 0, bx = 0, by = 0;
    a->pos_get(ax, ay);
    b->pos_get(bx, by);
    // The centre tests catch a rectangle lying around the other's centre, where no edges need
    // cross.
    const bool near = b->hit_test_bounds(ax, ay) || a->hit_test_bounds(bx, by) ||
                      (shape_a.rect_box.meets(shape_b.rect_box) &&
                       polygons_intersect(shape_a.rect, shape_b.rect));
    if (!near) {
        return false;
    }
    for (const KS50::TVec2& p : shape_b.outline) {
        if (a->hit_test(p.x, p.y)) {
            return true;
        }
    }
    // Needed for outlines that cross with none of b's points inside a, such as two long bars
    // forming a plus sign.
    return shape_a.outline_box.meets(shape_b.outline_box) &&
           polygons_intersect(shape_a.outline, shape_b.outline);
}

msg_is_colliding::msg_is_colliding()
    : message_kind("is_colliding?", kKindObjGlyphex, "Is a glyphex's shape colliding?.") {
    declare({{"shape", kVarString, &shape}, {"reply", kVarBool, &reply}});
}

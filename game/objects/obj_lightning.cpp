/*
 * Builds jagged lines of segments and shows them by stretching one step picture along each segment
 * in turn. `obj_lightning` copies its properties into the bolt at `init`, and activation starts
 * the countdown that `update` runs down and `draw` reads to see how far the flash has grown.
 * `generate` calls `walk` for the main bolts and then for the branches, all appending to one list
 * whose order decides when a segment appears. Random numbers are drawn along the way, so adding or
 * moving a draw changes the shapes that follow.
 */
#include "game/objects/obj_lightning.h"

#include <algorithm>
#include <cmath>

#include "game/model/game_log.h"
#include "game/model/random_helpers.h"
#include "game/model/var_bind.h"
#include "game/objects/path_segments.h"

namespace {

constexpr const char* kChannel = "lightning";
constexpr float kPi = 3.14159265358979f;

}  // namespace

void lightning_bolt::setup(const params& given) {
    values = given;
    life.range_set(values.time_to_live, 0);
    // The picture must be loaded before `generate`, which makes no segments while its width is 0.
    step.load_image(values.image);
    generate(values.variations);
}

// `d` is the distance still to go. With `max_scale` 2 a segment is 3 times as thick at the start,
// 2 halfway and 1 at the end; a walk that strays farther out than its start gets thicker still.
float lightning_bolt::scale_at(float d) const {
    const float whole = std::hypot(values.end_x - values.start_x, values.end_y - values.start_y);
    // A bolt that starts on its end has no way along which to thin out.
    return whole > 0 ? 1 + values.max_scale * d / whole : 1;
}

void lightning_bolt::walk(float x, float y, float to_x, float to_y, float fixed_scale) {
    const float jag = values.jag;
    for (int steps = 0;; ++steps) {
        if (steps == kMaxSteps) {
            game_log(kChannel, "A bolt took %d steps without reaching its end; cut there",
                     kMaxSteps);
            break;
        }
        // The last segment to its end still follows.
        if (segments.size() + 1 >= kMaxSegments) {
            break;
        }
        float vx = to_x - x;
        float vy = to_y - y;
        const float d = std::hypot(vx, vy);
        // Bends the way to the target by a share of its other component. From (100, 0) with both
        // draws 0.5, the result is (100, 50). The second line uses the `vx` already bent, so the
        // order of the two matters to the shape.
        vx += random_between(jag, -jag) * vy;
        vy += random_between(jag, -jag) * vx;
        const float bent = std::hypot(vx, vy);
        // Drawn even when the direction is zero, so each step uses the same number of draws. A
        // zero direction is not divided and gives a segment of no length.
        const float length = random_between(values.max_step, values.min_step);
        if (bent > 0) {
            vx = vx / bent * length;
            vy = vy / bent * length;
        }
        segments.push_back(
            {x, y, vx, vy, std::hypot(vx, vy), fixed_scale >= 0 ? fixed_scale : scale_at(d)});
        x += vx;
        y += vy;
        // Tests the distance from before this step. With `max_step` 20 the walk goes on from 45
        // away, but 38 makes this the last step, and the closing segment covers what is left.
        // Written as a negation so that a distance that is not a number ends the walk too.
        if (!(bent > 2 * values.max_step)) {
            break;
        }
    }
    // The list cannot be empty here: the loop either added a step or stopped because the list was
    // nearly full. `generate` calls only while there is room for one more, so the closing segment
    // stays within the limit.
    const float last_scale = segments.back().scale;
    segments.push_back({x, y, to_x - x, to_y - y, std::hypot(to_x - x, to_y - y), last_scale});
}

void lightning_bolt::generate(int variations) {
    // Cleared before the checks, so that values that allow no bolt leave nothing of the old shape
    // to draw.
    segments.clear();
    // No step length, or no picture to stretch along one: there is no bolt to make.
    if (!(values.max_step > 0) || step.width <= 0) {
        return;
    }
    for (int v = 0; v < variations && segments.size() < kMaxSegments; ++v) {
        walk(values.start_x, values.start_y, values.end_x, values.end_y, -1);
    }
    // Taken before the branches are added, so they grow from the main bolts and not from each
    // other. It counts the segments of all variations together.
    const int trunk = static_cast<int>(segments.size());
    // A branch grows from a segment other than the first, so it needs two to choose from.
    if (trunk < 2) {
        return;
    }
    for (int b = 0; b < values.n_branches && segments.size() < kMaxSegments; ++b) {
        const int k = 1 + random_below(trunk - 1);
        const path_segment root = segments[static_cast<size_t>(k)];
        const float radius = random_between(values.min_radius, values.max_radius);
        float angle = random_between(0, values.branch_angle);
        const int side = random_below(2);
        // Side 0 keeps the angle between 0 and `branch_angle`, side 1 moves it to the mirrored
        // range ending at pi: for 60 degrees, 0 to 60 or 120 to 180. The angles are measured from
        // the x axis, not from the bolt's direction.
        angle += static_cast<float>(side) * (kPi - values.branch_angle);
        walk(root.x, root.y, root.x + std::cos(angle) * radius, root.y + std::sin(angle) * radius,
             root.scale);
    }
}

void lightning_bolt::activate() {
    life.start();
    visible = true;
    // Without `recalculate` the shape made in `setup` flashes again, and no random numbers are
    // drawn.
    if (values.recalculate) {
        generate(values.variations);
    }
}

void lightning_bolt::tick() {
    life.tick();
    if (!life.running()) {
        visible = false;
    }
}

void lightning_bolt::draw() {
    if (!visible || segments.empty() || step.width <= 0) {
        return;
    }
    const float ttl = values.time_to_live;
    const float now = ttl * (1 - life.fraction_left());
    // Each segment gets an equal share of the time to live. With 0.5 seconds, 10 segments and
    // alpha 1, a slice is 0.05; at 0.12 segments 0 and 1 are full, segment 2 is at 0.4 and segment
    // 3 is not shown yet.
    const float slice = ttl / static_cast<float>(segments.size());
    for (size_t i = 0; i < segments.size(); ++i) {
        const path_segment& s = segments[i];
        // The growing front: a segment fades in over its own slice; the draw cannot show more
        // than full or less than none.
        float shown = slice > 0 ? (now - static_cast<float>(i) * slice) / slice * alpha : alpha;
        shown = std::clamp(shown, 0.0f, 1.0f);
        if (shown <= 0) {
            continue;
        }
        step.alpha_set(shown);
        // A length of 15 with a picture 30 wide gives 0.5. `superposition` adds a share of the
        // picture's width, not of the segment's length: 0.1 makes it 3 longer.
        step.scale_xy_set(s.length / static_cast<float>(step.width) + values.superposition,
                          s.scale);
        step.rotation_set(segment_angle(s.dx, s.dy));
        // The place is the segment's midpoint: from (10, 20) with a step of (8, 4) it is (14, 22).
        step.draw_at(s.x + s.dx / 2, s.y + s.dy / 2);
    }
    // Takes back the uneven stretch, so the picture does not keep the last segment's.
    step.scale_set(1);
}

obj_lightning::~obj_lightning() = default;

void obj_lightning::declare_properties(var_bind_callback& binder) {
    const struct {
        const char* name;
        float* member;
        const char* help;
        const char* fallback;
    } floats[] = {
        {"end_point_x", &end_point_x, "End point's x.", "0"},
        {"end_point_y", &end_point_y, "End point's y.", "0"},
        {"jag", &jag, "Jag amount.", "1"},
        {"min_step_length", &min_step_length, "Minimum step length.", "10"},
        {"max_step_length", &max_step_length, "Maximum step length.", "20"},
    };
    for (const auto& row : floats) {
        declare_property(binder, row.name, row.member, kVarFloat, row.help, row.fallback);
    }
    declare_property(binder, "image", &image, kVarString, "Step's image.", "");
    declare_property(binder, "time_to_live", &time_to_live, kVarFloat, "Time to live.", "0.5");
    declare_property(binder, "recalculate", &recalculate, kVarBool,
                     "Recalculates lightning's steps on every activation.", "true");
    declare_int_property(binder, "variations", &variations, 0, lightning_bolt::kMaxVariations,
                         "Number of lightnings emitted at once", "1");
    declare_property(binder, "max_scale", &max_scale, kVarFloat, "Max lightning scale.", "2.0");
    declare_property(binder, "superposition", &superposition, kVarFloat, "Superposition.", "0.0");
    declare_int_property(binder, "n_branches", &n_branches, 0, lightning_bolt::kMaxBranches,
                         "Number of branches.", "0");
    declare_property(binder, "min_radius", &min_radius, kVarFloat, "Min branch radius.", "0.0");
    declare_property(binder, "max_radius", &max_radius, kVarFloat, "Max branch radius.", "0.0");
    declare_property(binder, "branch_angle", &branch_angle, kVarFloat, "Branch angle.", "0.0");
    object::declare_properties(binder);
    declare_position(binder);
}

void obj_lightning::init() {
    object::init();
    // Every field is filled from the object, so the defaults in `params` do not reach it
    // (`n_branches` is 8 there, 0 here). The bolt works on this copy: a property or position
    // changed later has no effect until the next `init`.
    lightning_bolt::params p;
    p.start_x = x;
    p.start_y = y;
    p.end_x = end_point_x;
    p.end_y = end_point_y;
    p.jag = jag;
    p.min_step = min_step_length;
    p.max_step = max_step_length;
    p.max_scale = max_scale;
    p.superposition = superposition;
    p.n_branches = n_branches;
    p.min_radius = min_radius;
    p.max_radius = max_radius;
    p.branch_angle = branch_angle;
    p.image = image;
    p.time_to_live = time_to_live;
    p.recalculate = recalculate;
    p.variations = variations;
    bolt.setup(p);
}

void obj_lightning::update() {
    object::update();
    // Ticked before the check, so the object switches off in the same frame in which the time runs
    // out.
    bolt.tick();
    // Only an active object switches off: its hook runs once, not every frame after.
    if (!bolt.running() && active) {
        active_set(false);
    }
}

void obj_lightning::draw() {
    object::draw();
    if (visible) {
        bolt.alpha = alpha_get();
        bolt.draw();
    }
}

void obj_lightning::active_set(bool on) {
    if (on) {
        // Comes before the base call, so whatever that sets off finds the bolt already started.
        // Activating an object that is already active restarts the flash.
        bolt.activate();
    }
    object::active_set(on);
}

/*
 * Turns a bent route into a chain of segments and plays it against one clock, `elapsed`. Setup
 * lays the segments out and gives each an equal share of the travel time; restart or seek starts
 * the emitter on one of them, and update hands it on to the next. A step keeps no state of its
 * own: its age follows from the clock and its index. Draw leaves in `step_visible` whether a step
 * still shows, which the object's next update reads to switch itself off.
 */
#include "game/objects/obj_trail.h"

#include <algorithm>
#include <cmath>

#include "game/model/draw_2d.h"
#include "game/model/frame_time.h"
#include "game/model/game_log.h"
#include "game/model/var_bind.h"

namespace {

constexpr const char* kChannel = "trail";
constexpr float kPi = 3.14159265358979f;
// The debug view's cross at each segment start.
constexpr int kCrossHalf = 5;
constexpr int kCrossThickness = 2;

// The direction of travel, 0 to 2 pi, that the emitter turns through.
float heading(float dx, float dy) {
    // atan covers only the right half circle, so a leftward direction gets half a turn added: dx
    // -1, dy 0 gives pi. A vertical one would divide by zero.
    if (dx > 0) {
        return std::atan(dy / dx);
    }
    if (dx < 0) {
        return std::atan(dy / dx) + kPi;
    }
    return dy > 0 ? kPi / 2 : 3 * kPi / 2;
}

// How far through a phase of that length the time is; a phase of no length is over at once.
float through(float time, float span) {
    return span > 0 ? time / span : 1.0f;
}

}  // namespace

trail_path::trail_path() {
    emitter_move.set_target_param(&emitter);
}

void trail_path::setup(const trail_config& values) {
    config = values;
    emitter.load_image(config.emitter_image);
    step.load_image(config.step_image);
    // The picture must be loaded before the segments are built, because its width is the length of
    // a step.
    step_length = step.width;
    emitter_move.set_target_param(&emitter);
    build_segments();
    // The walk lays at least one segment and the closing one follows, so the count is never zero.
    step_time = config.travel_time / static_cast<float>(segments.size());
    durations_set();
    sound.clear();
    if (config.sound_file.IsNotEmpty()) {
        sound.load(config.sound_file, false, 0, true);
    }
    // Comes last, since seeking relies on the segments, the durations and the sound being ready.
    if (config.start_time > 0) {
        seek(config.start_time);
    }
}

// Each pass aims at the end anew, bends the aim and goes one step length along it. Unbent, a path
// of 100 with steps of 30 gives segments starting at 0, 30 and 60, then a closing one from 90 to
// 100; with a `max_scale` of 2 their scales are 3, 2.4, 1.8 and 1.8.
void trail_path::build_segments() {
    segments.clear();
    const float end_x = config.end_x;
    const float end_y = config.end_y;
    const float whole = std::hypot(end_x - config.start_x, end_y - config.start_y);
    const float reach = static_cast<float>(step_length);
    float px = config.start_x;
    float py = config.start_y;
    for (;;) {
        float vx = end_x - px;
        float vy = end_y - py;
        const float d = std::hypot(vx, vy);
        vx += config.curvature * vy;
        vy += config.curvature * vx;
        const float bent = std::hypot(vx, vy);
        if (bent > 0) {
            vx = vx / bent * reach;
            vy = vy / bent * reach;
        }
        segments.push_back(
            {px, py, vx, vy, std::hypot(vx, vy), whole > 0 ? 1 + config.max_scale * d / whole : 1});
        px += vx;
        py += vy;
        if (!(bent > 2 * reach)) {
            break;
        }
        // A walk that no longer closes in (no step length, a bend that turns it away) ends
        // here; the closing segment still reaches the end.
        if (!(std::hypot(end_x - px, end_y - py) < d) ||
            static_cast<int>(segments.size()) >= kMaxSegments - 1) {
            game_log(kChannel, "A trail's walk stopped after %d steps short of its end",
                     static_cast<int>(segments.size()));
            break;
        }
    }
    const float last_scale = segments.back().scale;
    segments.push_back(
        {px, py, end_x - px, end_y - py, std::hypot(end_x - px, end_y - py), last_scale});
}

void trail_path::durations_set() {
    emitter_move.time_set(step_time);
    emitter_turn.time_set(step_time);
}

void trail_path::segment_start(int index) {
    const path_segment& s = segments[static_cast<size_t>(index)];
    emitter_move.org_set(s.x, s.y);
    emitter_move.dest_set(s.x + s.dx, s.y + s.dy);
    emitter_move.start();
    emitter_turn.org_set(heading(s.dx, s.dy), 0);
    const int count = static_cast<int>(segments.size());
    if (index + 1 < count - 1) {
        const path_segment& next = segments[static_cast<size_t>(index) + 1];
        emitter_turn.dest_set(heading(next.dx, next.dy), 0);
    }
    emitter_turn.start();
}

void trail_path::restart() {
    elapsed = 0;
    current = 0;
    durations_set();
    segment_start(0);
    sound.play();
}

void trail_path::seek(float t) {
    elapsed = t;
    // Past the end the clock alone is enough for draw to show the steps still fading.
    if (finished()) {
        return;
    }
    const int last = static_cast<int>(segments.size()) - 1;
    // With a step time of 2, t = 5 lands on segment 2, half way along. A t equal to the travel
    // time gives an index one too high, which the clamp brings back.
    current = step_time > 0 ? static_cast<int>(std::floor(t / step_time)) : last;
    current = std::clamp(current, 0, last);
    segment_start(current);
    const float along =
        step_time > 0 ? (t - static_cast<float>(current) * step_time) / step_time : 1.0f;
    emitter_move.t_set(along);
    emitter_turn.t_set(along);
    sound.play();
}

void trail_path::update() {
    elapsed += game_frame_time();
    // Tested before the ticks, so a segment completed in one frame hands over in the next, at most
    // one a frame.
    if (emitter_move.completed && current < static_cast<int>(segments.size()) - 1) {
        ++current;
        segment_start(current);
    }
    emitter_move.tick();
    emitter_turn.tick();
    emitter.rotation_set(emitter_turn.cur[0]);
    if (finished()) {
        sound.pause_set(true);
        return;
    }
    float volume = 1;
    // Neither division meets a zero: without a fade-in the first test fails, and without a
    // fade-out the second needs a time past the end, which has already returned. With a travel
    // time of 120 and a fade-out of 30, second 105 plays at 0.5.
    if (elapsed < config.sound_fade_in) {
        volume = elapsed / config.sound_fade_in;
    } else if (elapsed > config.travel_time - config.sound_fade_out) {
        volume = (config.travel_time - elapsed) / config.sound_fade_out;
    }
    sound.volume_set(volume);
}

float trail_path::alpha_at(float age) const {
    const float* span = config.fade_time;
    const float* level = config.fade_alpha;
    const float t1 = span[0];
    const float t2 = t1 + span[1];
    const float t3 = t2 + span[2];
    float alpha = 0;
    if (age < 0) {
        alpha = 0;
    } else if (age < t1) {
        alpha = level[0] * through(age, span[0]);
    } else if (age < t2) {
        alpha = level[0] + (level[1] - level[0]) * through(age - t1, span[1]);
    } else if (age < t3) {
        alpha = level[1] + (level[2] - level[1]) * through(age - t2, span[2]);
    } else {
        // The last phase runs on past its length: the clamp below ends it.
        alpha = level[2] + (level[3] - level[2]) * through(age - t3, span[3]);
    }
    // The trail ends only when this reaches 0 for every step: a last level above 0 and no lower
    // than the third keeps the steps showing.
    return std::clamp(alpha, 0.0f, 1.0f);
}

void trail_path::draw() {
    step_visible = false;
    // A picture no wider than its two overlaps has nothing left to stretch.
    const float stretchable = static_cast<float>(step.width) - 2 * config.superposition;
    for (size_t i = 0; i < segments.size(); ++i) {
        const path_segment& s = segments[i];
        // Step i is born after i step times: with a step time of 2 and the clock at 7, steps 0 to
        // 3 are 7, 5, 3 and 1 seconds old and step 4, at -1, is skipped.
        const float alpha = alpha_at(elapsed - static_cast<float>(i) * step_time);
        if (alpha <= 0) {
            continue;
        }
        step_visible = true;
        step.alpha_set(alpha);
        // The part between the overlaps is stretched to the segment's length: a picture 60 wide
        // with overlaps of 10 leaves 40, so a segment of 60 needs a factor of 1.5.
        step.scale_xy_set(stretchable > 0 ? s.length / stretchable : 1.0f, s.scale);
        step.rotation_set(segment_angle(s.dx, s.dy));
        step.draw_at(s.x + s.dx / 2, s.y + s.dy / 2);
    }
    // One picture serves all the steps, so the last one's stretch is taken off again.
    step.scale_set(1);
    if (!finished()) {
        emitter.draw();
    }
}

void trail_path::draw_path() {
    draw_2d pen;
    pen.prepare();
    for (const path_segment& s : segments) {
        pen.line_pal(s.x, s.y, s.x + s.dx, s.y + s.dy, draw_2d::kWhite);
    }
    for (const path_segment& s : segments) {
        pen.cross_pal(s.x, s.y, kCrossHalf, kCrossThickness, draw_2d::kRed);
    }
}

obj_trail::~obj_trail() = default;

// The fallbacks repeat the initial values in `trail_config`, so change both together. The start
// point is not declared: init takes it from the object's position.
void obj_trail::declare_properties(var_bind_callback& binder) {
    trail_config& c = config;
    const struct {
        const char* name;
        float* member;
        const char* help;
        const char* fallback;
    } before[] = {
        {"end_point_x", &c.end_x, "End point's x.", "0"},
        {"end_point_y", &c.end_y, "End point's y.", "0"},
        {"curvature", &c.curvature, "Curvature amount.", "0"},
    };
    for (const auto& row : before) {
        declare_property(binder, row.name, row.member, kVarFloat, row.help, row.fallback);
    }
    declare_property(binder, "step_image", &c.step_image, kVarString, "Step's image.", "");
    declare_property(binder, "emitter_image", &c.emitter_image, kVarString, "Emitter's image.", "");
    const struct {
        const char* name;
        float* member;
        const char* help;
        const char* fallback;
    } after[] = {
        {"travel_time", &c.travel_time, "Time to live.", "120"},
        {"max_scale", &c.max_scale, "Max trail scale.", "2.0"},
        {"superposition", &c.superposition, "Overlap between step images.", "10.0"},
        {"fade_1_time", &c.fade_time[0], "Fade 1 time.", "7.5"},
        {"fade_2_time", &c.fade_time[1], "Fade 2 time.", "70"},
        {"fade_3_time", &c.fade_time[2], "Fade 3 time.", "85"},
        {"fade_4_time", &c.fade_time[3], "Fade 4 time.", "40"},
        {"fade_1_alpha", &c.fade_alpha[0], "Fade 1 alpha.", "1"},
        {"fade_2_alpha", &c.fade_alpha[1], "Fade 2 alpha.", "1"},
        {"fade_3_alpha", &c.fade_alpha[2], "Fade 3 alpha.", "0.6"},
        {"fade_4_alpha", &c.fade_alpha[3], "Fade 4 alpha.", "0.0"},
    };
    for (const auto& row : after) {
        declare_property(binder, row.name, row.member, kVarFloat, row.help, row.fallback);
    }
    declare_property(binder, "sound_file", &c.sound_file, kVarString, "Sound file.", "");
    declare_property(binder, "sound_fade_in_time", &c.sound_fade_in, kVarFloat,
                     "Sound fade in time.", "15");
    declare_property(binder, "sound_fade_out_time", &c.sound_fade_out, kVarFloat,
                     "Sound fade out time.", "30");
    declare_property(binder, "start_time", &c.start_time, kVarFloat, "Elapsed time.", "0");
    object::declare_properties(binder);
    declare_position(binder);
}

void obj_trail::init() {
    object::init();
    config.start_x = x;
    config.start_y = y;
    path.setup(config);
}

void obj_trail::update() {
    object::update();
    // `visible` comes from the last draw, so a trail that isn't showing stands still.
    if (visible) {
        path.update();
        // Stored before the switch-off below, so that the reset to 0 there stands.
        config.start_time = path.elapsed;
    }
    // Only an active trail switches off: its hook runs once, not every frame after.
    if (!path.running() && active) {
        active_set(false);
    }
}

void obj_trail::draw() {
    object::draw();
    if (visible) {
        path.draw();
    }
}

void obj_trail::active_set(bool on) {
    if (on) {
        // Needs a path already set up, as it starts on segment 0. It runs before the base call, so
        // the activation hook finds the trail at its start.
        path.restart();
    } else {
        config.start_time = 0;
    }
    object::active_set(on);
}

// The trail effect: a line of step pictures laid one after another along a bent path from the
// object's position to an end point over a travel time, with an emitter picture moving at the
// head of the line and a sound that fades in and out. Every step fades in and out over its own
// age by a four-phase alpha curve; when the last step has faded the object switches itself
// off. The elapsed time is kept in `start_time`, so a saved game resumes the trail there.
#pragma once

#include <vector>

#include "core/text/string.h"
#include "game/model/ent_texture_somnar.h"
#include "game/model/object_sound.h"
#include "game/objects/object.h"
#include "game/objects/path_segments.h"

// What the trail is built from, in the order `trail_path::setup` takes it; the object's
// properties are bound to these fields.
struct trail_config {
    float start_x = 0, start_y = 0;
    float end_x = 0, end_y = 0;
    float curvature = 0;
    float max_scale = 2;
    float superposition = 10;
    KS50::TString emitter_image;
    KS50::TString step_image;
    float travel_time = 120;
    float fade_time[4] = {7.5f, 70, 85, 40};
    float fade_alpha[4] = {1, 1, 0.6f, 0};
    float start_time = 0;
    KS50::TString sound_file;
    float sound_fade_in = 15;
    float sound_fade_out = 30;
};

class trail_path {
public:
    // A bend that keeps the walk from closing in on the end would otherwise never stop.
    static constexpr int kMaxSegments = 10000;

    trail_path();

    // Keeps the values, loads the pictures and the sound, lays out the segments and, with a
    // start time, seeks to it.
    void setup(const trail_config& values);
    // From the start: the emitter on the first segment, the sound playing.
    void restart();
    // To `t` seconds: the emitter partway along its segment (the last at most), the sound
    // playing; nothing more once the trail is past its end.
    void seek(float t);
    bool finished() const { return elapsed > config.travel_time; }
    // Not finished, or finished with steps still showing.
    bool running() const { return !finished() || step_visible; }
    // One frame: the emitter moves on, the sound follows the time.
    void update();
    // The steps by their ages, then the emitter while the trail goes on.
    void draw();
    // The debug view: each segment and a cross at its start.
    void draw_path();
    // A step's alpha at its age, by the four-phase curve, within 0..1.
    float alpha_at(float age) const;

    trail_config config;
    int step_length = 0;
    std::vector<path_segment> segments;
    float step_time = 0;
    float elapsed = 0;
    int current = 0;
    ent_texture_somnar emitter;
    ent_texture_somnar step;
    fx_pos emitter_move;
    // Carries the emitter's turn in its x, with no entity to move.
    fx_pos emitter_turn;
    object_sound sound;
    bool step_visible = false;

private:
    void build_segments();
    void segment_start(int index);
    void durations_set();
};

class obj_trail : public object {
public:
    obj_trail() = default;
    ~obj_trail() override;

    // The trail's properties, then the object's and "x", "y".
    void declare_properties(var_bind_callback& binder) override;
    // The trail starts at the object's position.
    void init() override;
    // While shown: one step of the trail, its time into `start_time`; switches itself off
    // once nothing of the trail shows any more.
    void update() override;
    void draw() override;
    void draw_all() override { path.draw_path(); }
    // Activating starts the trail over; deactivating forgets where it was.
    void active_set(bool on) override;

    // The properties are bound here; `init` hands the path a copy.
    trail_config config;
    trail_path path;
};

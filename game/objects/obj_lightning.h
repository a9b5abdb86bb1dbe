// The lightning effect: each activation flashes one or more jagged bolts of a stretched step
// picture from the object's position to an end point, with optional side branches, growing
// from start to end over a short time to live; then the object switches itself off.
//
// The bolt's shape comes from the game's one generator in a fixed order of draws (per walk
// step: two jag draws, then the step length; per branch: the segment, radius, angle, side,
// then the walk), so a seeded generator gives the same bolt every run.
#pragma once

#include <cstddef>
#include <vector>

#include "core/text/string.h"
#include "game/model/countdown.h"
#include "game/model/ent_texture_somnar.h"
#include "game/objects/object.h"
#include "game/objects/path_segments.h"

class lightning_bolt {
public:
    // A walk that never comes near its end (a step length that does not get it there, a jag
    // that turns it away) stops here.
    static constexpr int kMaxSteps = 10000;
    // Bolts and branches a scene entry or a saved game may ask for, and the segments all of
    // them together may make: each segment is drawn every frame.
    static constexpr int kMaxVariations = 64;
    static constexpr int kMaxBranches = 1024;
    static constexpr std::size_t kMaxSegments = 1 << 16;

    struct params {
        float start_x = 0, start_y = 0;
        float end_x = 0, end_y = 0;
        float jag = 1;
        float min_step = 10;
        float max_step = 20;
        float max_scale = 2;
        float superposition = 0;
        int n_branches = 8;
        float min_radius = 10;
        float max_radius = 20;
        float branch_angle = 1.0471976f;  // pi / 3
        KS50::TString image;
        float time_to_live = 0.5f;
        bool recalculate = true;
        int variations = 1;
    };

    // Stores the values, loads the step picture and makes the first bolt.
    void setup(const params& values);
    // `variations` bolts from start to end, then the branches off them.
    void generate(int variations);
    // Starts the time to live and shows the bolt; a new shape when `recalculate` is set.
    void activate();
    // Runs the time to live down by the game's frame time; expired, the bolt hides.
    void tick();
    bool running() const { return life.running(); }
    // The segments in list order, each appearing in its slice of the time to live.
    void draw();
    // 1 + max_scale x d / |end - start|: thicker near the start.
    float scale_at(float d) const;

    params values;
    countdown life;
    std::vector<path_segment> segments;
    ent_texture_somnar step;
    bool visible = true;
    // The owning object's alpha, copied at each draw.
    float alpha = 1;

private:
    // Appends the steps from (x, y) to the target and the closing segment; a fixed scale when
    // `fixed_scale` is not negative (branches keep their root's thickness).
    void walk(float x, float y, float to_x, float to_y, float fixed_scale);
};

class obj_lightning : public object {
public:
    obj_lightning() = default;
    ~obj_lightning() override;

    // The bolt's properties, then the object's and "x", "y".
    void declare_properties(var_bind_callback& binder) override;
    // The bolt starts at the object's position.
    void init() override;
    // Switches itself off once the bolt has expired.
    void update() override;
    void draw() override;
    // An activation flashes the bolt.
    void active_set(bool on) override;

    lightning_bolt bolt;
    float end_point_x = 0;
    float end_point_y = 0;
    float jag = 1;
    float min_step_length = 10;
    float max_step_length = 20;
    KS50::TString image;
    float time_to_live = 0.5f;
    bool recalculate = true;
    int variations = 1;
    float max_scale = 2;
    float superposition = 0;
    int n_branches = 0;
    float min_radius = 0;
    float max_radius = 0;
    float branch_angle = 0;
};

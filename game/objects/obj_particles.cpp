/*
 * Keeps a particle system in step with the scene object that holds it. Changes of position, alpha
 * and rotation go to the base object and to the system alike; passing one on to only one of them
 * would let the two drift apart. init loads the effect first, then hands it the position and the
 * activity that the properties gave.
 */
#include "game/objects/obj_particles.h"

#include "game/model/draw_2d.h"
#include "game/model/var_bind.h"

namespace {

// The debug frame: 20 pixels wide around the position, bars 5 pixels thick.
constexpr float kDebugHalfSize = 10;
constexpr float kDebugBar = 5;

}  // namespace

obj_particles::~obj_particles() = default;

void obj_particles::declare_properties(var_bind_callback& binder) {
    object::declare_properties(binder);
    declare_position(binder);
    declare_property(binder, "conf_file", &conf_file, kVarString, "The configuration file path.",
                     "");
}

void obj_particles::init() {
    object::init();
    fade.set_target_param(nullptr);
    if (conf_file.IsNotEmpty()) {
        system.load(conf_file);
    }
    pos_set(x, y);
    system.active_set(active);
}

void obj_particles::update() {
    object::update();
    system.update();
}

void obj_particles::draw() {
    object::draw();
    system.draw();
}

void obj_particles::pos_set(float px, float py) {
    object::pos_set(px, py);
    system.pos_set(px, py);
}

void obj_particles::alpha_set(float a) {
    object::alpha_set(a);
    system.alpha_set(a);
}

void obj_particles::rotation_set(float r) {
    object::rotation_set(r);
    system.rotation_set(r);
}

void obj_particles::draw_at(float px, float py) {
    object::draw_at(px, py);
    system.draw_at(px, py);
}

void obj_particles::debug_draw(bool, bool, bool highlighted) {
    draw_2d pen;
    pen.prepare();
    pen.frame_pal(x - kDebugHalfSize, y - kDebugHalfSize, x + kDebugHalfSize, y + kDebugHalfSize,
                  kDebugBar, highlighted ? debug_outline::kHighlighted : debug_outline::kCurrent);
}

void obj_particles::active_set(bool on) {
    // Compared before the base call, which may change `active`: asking for the state already held
    // sends the system nothing.
    if (on != active) {
        system.active_set(on);
    }
    object::active_set(on);
}

/*
 * Steps a scene object through numbered states, shown either by a sprite or by a rotation angle.
 * Init picks the mode from rot_divisions and sets the state count that click and state_set rely
 * on, so it must run before them. A click asks state_set for the next state; without divisions the
 * script hook runs there at once, while a turning switch only starts its turn, which update
 * carries on frame by frame until the hook runs at the end.
 */
#include "game/objects/obj_switch.h"

#include <cmath>

#include "core/script/lua_table.h"
#include "core/script/script_number.h"
#include "game/model/var_bind.h"

namespace {

// The angles as the switch keeps them: floats.
constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;

}  // namespace

obj_switch::~obj_switch() = default;

void obj_switch::declare_properties(var_bind_callback& binder) {
    declare_property(binder, "state_idx", &state_idx, kVarInt,
                     "Current state index of the switch. Zero based.", "0");
    declare_property(binder, "on_state_change", &on_state_change, kVarFunction,
                     "Function executed when the switch changes its state.", "");
    declare_property(binder, "rot_time", &rot_time, kVarFloat, "How long takes the state change.",
                     "0.5");
    declare_int_property(binder, "rot_divisions", &rot_divisions, 0, kMaxRotDivisions,
                         "Number of divisions of a whole angle (2 pi) the object has. If it's "
                         "zero the sprite system will be used. If this value is different from "
                         "zero it will rotate that number of times before completing a full "
                         "rotation (2 pi).",
                         "0");
    obj_text::declare_properties(binder);
}

void obj_switch::init() {
    obj_sprite::init();
    if (rot_divisions != 0) {
        states = rot_divisions;
        step = kTwoPi / static_cast<float>(rot_divisions);
        // Placed directly, with no turn and no hook: with 8 divisions, state 3 starts at 3 * 0.785
        // = 2.356 radians.
        rotation_set(static_cast<float>(state_idx) * step);
        turn.time_set(rot_time);
        // Fast at the start, slowing down before it arrives.
        turn.acc_cres = false;
    } else {
        step = 0;
        states = sprite_count();
    }
    turning = false;
}

bool obj_switch::state_set(int index) {
    if (index < 0 || index >= states) {
        return false;
    }
    const int old = state_idx;
    state_idx = index;
    if (rot_divisions == 0) {
        script_call(on_state_change.get());
        return true;
    }
    turning = true;
    float from = angle_of(old);
    float to = angle_of(index);
    // More than half a turn apart, so one end moves back a whole turn. With 4 divisions, state 3
    // to state 0 is 4.71 to 0; from becomes -1.57 and the switch goes a quarter turn forward
    // instead of three quarters back.
    if (std::fabs(to - from) > kPi) {
        if (to > from) {
            to -= kTwoPi;
        } else {
            from -= kTwoPi;
        }
    }
    turn.org_set(from, 0);
    turn.dest_set(to, 0);
    turn.start();
    return true;
}

float obj_switch::angle_of(int index) const {
    if (!angles.empty() && index >= 0 && index < static_cast<int>(angles.size())) {
        return angles[index];
    }
    return static_cast<float>(index) * step;
}

void obj_switch::update() {
    object::update();
    if (!turning) {
        return;
    }
    turn.tick();
    rotation_set(turn.cur[0]);
    if (turn.completed) {
        // Cleared before the hook runs, so a turn the hook starts through state_set is not
        // cancelled on return.
        turning = false;
        script_call(on_state_change.get());
    }
}

void obj_switch::click(float px, float py) {
    if (turning) {
        return;
    }
    // The remainder wraps the last state to 0; without states it would divide by zero.
    if (states > 0) {
        state_set((state_idx + 1) % states);
    }
    obj_text::click(px, py);
    useful_click_count();
}

void obj_switch::spin_arrive() {
    // A switch standing still has no turn to end: its effect still holds an old (or no) path.
    if (!turning) {
        return;
    }
    turn.jump_to_end();
    rotation_set(turn.cur[0]);
}

void obj_switch::angles_set(const KS50::TLuaTable* table) {
    angles.clear();
    for (int i = 1; i <= rot_divisions; ++i) {
        // Lua counts from 1, so entry 1 becomes the angle of state 0.
        const double angle = table != nullptr ? table->GetNumberAt(i, 0) : 0;
        angles.push_back(std::fmod(KS50::ScriptFloat(angle, 0.0f, "angles_set angle"), kTwoPi));
    }
    rotation_set(angle_of(state_idx));
}

void obj_switch_2d::init() {
    obj_switch::init();
    sprite_list().select(rot_divisions != 0 ? 0 : state_idx, true);
}

bool obj_switch_2d::state_set(int index) {
    if (!obj_switch::state_set(index)) {
        return false;
    }
    if (rot_divisions == 0) {
        sprite_list().select(index, false);
    }
    return true;
}

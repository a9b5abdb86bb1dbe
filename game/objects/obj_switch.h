// The switch: a scene object with a number of states that steps to the next one on each
// click, either by showing the sprite of the state or, with `rot_divisions`, by turning to the
// state's angle the short way round. `on_state_change` runs when a state is reached.
#pragma once

#include <memory>
#include <vector>

#include "core/script/lua_function.h"
#include "game/model/fx.h"
#include "game/objects/object.h"

namespace KS50 {
class TLuaTable;
}

class obj_switch : public obj_text {
public:
    // The most states a turning switch has: a whole turn in steps of a tenth of a degree.
    // A scene entry or a saved game with more would loop and allocate without end.
    static constexpr int kMaxRotDivisions = 3600;

    obj_switch() : obj_text(kKindObjSwitch, "obj_switch") {}
    ~obj_switch() override;

    // "state_idx", "on_state_change", "rot_time", "rot_divisions", then the text object's.
    void declare_properties(var_bind_callback& binder) override;
    // The sprites load; a turning switch has `rot_divisions` states a step apart and stands
    // at its state's angle, any other one state per sprite.
    void init() override;
    // Turns on while a turn runs; at its end `on_state_change` runs.
    void update() override;
    // Ignored while turning; otherwise the next state, then the text object's click, and one
    // more useful click. A switch without states only shows the text, runs the hooks and counts.
    void click(float px, float py) override;

    // Goes to the state (from 0): a turning switch turns to its angle the short way round,
    // any other one runs `on_state_change` at once. False, and nothing changes, for a state
    // the switch does not have.
    virtual bool state_set(int index);
    // The angle of the state: the angle list's when it has one, else the state's steps.
    float angle_of(int index) const;
    // The turn jumps to its end; the next update ends it.
    void spin_arrive();
    // Takes `rot_divisions` angles from the table in place of those it had (a missing one is
    // 0), each modulo a whole turn, then stands at the present state's angle. Appended, a
    // second table would be ignored and every call would grow the list.
    void angles_set(const KS50::TLuaTable* table);

    std::unique_ptr<KS50::TLuaFunction> on_state_change;
    int states = 0;
    float step = 0;
    // Its x values carry angles.
    fx_pos_acc turn;
    bool turning = false;
    float rot_time = 0.5f;
    std::vector<float> angles;
    int rot_divisions = 0;
    int state_idx = 0;
};

// The kind "switch" of the 2-D board: a switch without turns shows the sprite of its state,
// cross-fading to it.
class obj_switch_2d : public obj_switch {
public:
    // Stands at sprite 0 when turning, else at the sprite of its state, at once.
    void init() override;
    bool state_set(int index) override;
};

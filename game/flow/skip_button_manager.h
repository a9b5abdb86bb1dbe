// The skip button: a puzzle arms it with an action (the Lua function `skip_set_w_table`
// {f = the name of a global function, t = seconds to recharge}); the button then slides out,
// charges for that time and, once full, a click runs the action to skip the puzzle. Leaving
// the scene, `skip_unset` or a use disarms it and it slides back. Its state is saved with the
// board's game. The configuration is the Lua table `skip_conf`.
#pragma once

#include <memory>

#include "core/script/lua_bindable.h"
#include "game/flow/cooldown.h"
#include "game/flow/skip_pers_mod.h"
#include "game/model/fx.h"

class ent_text;

namespace KS50 {
class TLuaFunction;
class TLuaTable;
}  // namespace KS50

class skip_button_manager : public puntitos_cooldown, public KS50::TLuaBindable {
public:
    static constexpr const char* kConfTable = "skip_conf";
    // The current player's count of puzzles skipped.
    static constexpr const char* kSkipsUsedKey = "puzzle_skips";
    static constexpr const char* kSetSound = "sounds/general/button_skip_set.ogg";

    skip_button_manager();
    ~skip_button_manager() override;

    // Reads `skip_conf`, loads the button, joins its module to the board's manager and
    // registers `skip_set_w_table` and `skip_unset`; unarmed afterwards.
    void attach(manager_board* owner) override;
    void update() override;
    void draw() override;
    // Runs the armed action (through the board, so not while its script callbacks are off);
    // false when nothing usable is armed, and the charge then stays.
    bool use() override;

    // Arms the named global function with the recharge time (table.f, table.t).
    void skip_set_w_table(KS50::TLuaTable* table);
    void arm(const KS50::TString& name, float seconds);
    // Disarms (the scene is left, or `skip_unset`).
    void scene_left();
    void set_skipping(bool on);
    // The two Lua functions go (the board leaves its script).
    void unregister_script();

    KS50::TString action_name;
    std::unique_ptr<KS50::TLuaFunction> action;
    fx_pos_acc travel;
    object_sound set_sound;
    bool skipping = false;
    float skip_time = 0;
    skip_pers_mod pers_module;
    ent_text* skip_txt = nullptr;

private:
    void drop_action();

    // Counts the armings: a use tells by it whether its action armed the next skip.
    int arms = 0;
};

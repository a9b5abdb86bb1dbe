-- The saved-game demo's first level ("save_a"): the porch. Its gate leads into the second
-- level ("save_b"); the shed door to the level's other scene.
level = {
    {
        kind = "sprite", name = "saveA1_bg", active = true, pointer_id = 2,
        sprites = { { filename = "scenes/saveA1/saveA1_bg.png", x_rational = 512, y_rational = 384 } },
    },
    {
        kind = "sprite", name = "saveA1_gate", active = true, pointer_id = 5,
        tooltip_str_id = "save_gate_tip",
        sprites = { { filename = "scenes/saveA1/gate.png", x_rational = 820, y_rational = 380 } },
        on_click_fnc = function() jump("save_b") end,
    },
    {
        kind = "sprite", name = "saveA1_shed", active = true, pointer_id = 5,
        tooltip_str_id = "save_shed_tip",
        sprites = { { filename = "scenes/saveA1/shed.png", x_rational = 220, y_rational = 380 } },
        on_click_fnc = function() move("saveA2") end,
    },

    on_enter_fnc = function()
        -- Both levels count the player's visits: the game-wide table keeps the total.
        lv_g.porch_visits = (lv_g.porch_visits or 0) + 1
        -- A game variable, saved with the game: the crash test sees which save kept it.
        visit_place("porch")
    end,
}

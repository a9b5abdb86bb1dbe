-- The saved-game demo's shed (level "save_a"): its door goes back to the porch.
level = {
    {
        kind = "sprite", name = "saveA2_bg", active = true, pointer_id = 2,
        sprites = { { filename = "scenes/saveA2/saveA2_bg.png", x_rational = 512, y_rational = 384 } },
    },
    {
        kind = "sprite", name = "saveA2_door", active = true, pointer_id = 5,
        tooltip_str_id = "save_shed_tip",
        sprites = { { filename = "scenes/saveA1/shed.png", x_rational = 820, y_rational = 380 } },
        on_click_fnc = function() move("saveA1") end,
    },
}

-- The saved-game demo's landing (level "save_b"): its door goes back to the study.
level = {
    {
        kind = "sprite", name = "saveB2_bg", active = true, pointer_id = 2,
        sprites = { { filename = "scenes/saveB2/saveB2_bg.png", x_rational = 512, y_rational = 384 } },
    },
    {
        kind = "sprite", name = "saveB2_door", active = true, pointer_id = 5,
        tooltip_str_id = "save_shed_tip",
        sprites = { { filename = "scenes/saveA1/shed.png", x_rational = 820, y_rational = 380 } },
        on_click_fnc = function() move("saveB1") end,
    },
}

-- The saved-game demo's landing (level "save_b"), the end of the road: its door goes back to
-- the study; the window (300, 380) ends the story (the summary, then the credits).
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
    {
        kind = "sprite", name = "saveB2_end", active = true, pointer_id = 3,
        tooltip_str_id = "saveB2_end_tip",
        sprites = { { filename = "scenes/saveA1/gate.png", x_rational = 300, y_rational = 380 } },
        on_click_fnc = function() game_over() end,
    },
}

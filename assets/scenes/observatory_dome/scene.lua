-- The observatory's dome: the telescope over the night sky, looking for the swan. The sky area
-- keeps the peephole off the screen's edges; the way back (900, 720) lies below the sky, where
-- the pointer shows. The lyre button (120, 720) looks for the lyre next.

level = {
    {
        kind = "sprite", name = "observatory_dome_sky", active = true, pointer_id = 0,
        sprites = { { filename = "scenes/observatory/observatory_bg.png", x_rational = 512,
                      y_rational = 384 } },
    },
    {
        kind = "telescope", name = "observatory_scope", active = true,
        stars = "scenes/observatory/stars.lua", star = "scenes/observatory/star.png",
        area_x1_rational = 20, area_y1_rational = 20, area_x2_rational = 1004,
        area_y2_rational = 650, cur_cons_name = "swan",
    },
    {
        kind = "sprite", name = "observatory_lyre", active = true, pointer_id = 3,
        tooltip_str_id = "observatory_lyre_tip",
        sprites = { { filename = "scenes/observatory/storm_glass.png", x_rational = 120,
                      y_rational = 720 } },
        on_click_fnc = function()
            msg_send("constellation_set", "observatory_scope", { name = "lyre" })
            msg_send("follow_mouse", "observatory_scope", { follow = true })
        end,
    },
    {
        kind = "sprite", name = "observatory_dome_back", active = true, pointer_id = 5,
        tooltip_str_id = "observatory_back_tip",
        sprites = { { filename = "scenes/observatory/dome_door.png", x_rational = 900,
                      y_rational = 700, } },
        on_click_fnc = function() move("observatory") end,
    },
}
